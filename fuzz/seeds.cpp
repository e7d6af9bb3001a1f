// Writes the seed corpora of the fuzz targets: valid containers of every
// kind, made by the fixture writers, in the input layout of each target.
// Usage: varnex_fuzz_seeds <directory>; one subdirectory per target.
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/formats.h"

using namespace varnex::test;
namespace fs = std::filesystem;

namespace {

// Set once by main before any seed is written; seed() and the temporary files of the shared pair
// both build their paths on it.
fs::path g_root;

void seed(const std::string& target, const Bytes& bytes) {
    const fs::path dir = g_root / target;
    fs::create_directories(dir);
    // One counter serves all targets, so numbers run on from one subdirectory to the next. Adding
    // or moving a call renames each seed written after it.
    static int counter = 0;
    char name[32];
    std::snprintf(name, sizeof name, "seed-%04d", counter++);
    write_file((dir / name).string(), bytes);
}

// The low count bytes of v, highest first: be(5000, 4) gives 00 00 13 88. Higher bytes are dropped
// without notice, so v must fit; count must not exceed 4, or the shift passes the width of v.
Bytes be(uint32_t v, int count) {
    Bytes out;
    for (int k = count - 1; k >= 0; --k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
    return out;
}

// Plane data of a few frames: repeats, so that the encoder uses references.
Bytes planes(size_t units, uint8_t seed) {
    Bytes out;
    for (size_t k = 0; k < units; ++k) {
        // v changes once in five units and wraps at 256, while the fourth byte counts the units.
        // With seed 3, unit 7 gives v = 3 and the bytes 3, 4, 3, 7.
        const uint8_t v = static_cast<uint8_t>((k / 5) * seed);
        out.insert(out.end(), {v, static_cast<uint8_t>(v + 1), v, static_cast<uint8_t>(k)});
    }
    return out;
}

// Serves the M seeds as well as the E ones; the N lists have their own frames, two of which carry
// extra values.
const std::vector<Frame> kFramesE = {frame(4, 8, 3), frame(2, 2, 7), frame(10, 1, 3)};
const std::vector<Frame> kFramesN = {frame(4, 8, 3, 10, 20), frame(2, 2, 9, 76, 511), frame(1, 1, 3)};

// A plane stream whose references reach back into the header part and use
// the long count form.
Bytes sprite_entry_far(uint8_t kind) {
    PlaneWriter w;
    // A single literal group comes first, so the references soon ask for more than the plane data
    // written so far.
    w.literal(1, 2, 3, 4).reference(4, 9, true).reference(16, 3).reference(4, 300);
    return frame_list(kind, {frame(8, 8, 1)}) + w.finish();
}

Bytes type_f_entries_near_capacity() {
    TypeFWriter w;
    w.literal(0x42);
    // Each reference repeats from distance 1, so the one literal is enough to feed them all. A
    // count of 255 taken 4200 times comes to 1,071,000, from a stream far shorter than that.
    for (int k = 0; k < 4200; ++k) w.reference(1, 255, true);
    return w.finish();
}

void type_f_seeds() {
    // The stored size is passed apart from the stream, so a seed can give the real size, as for sg
    // and plain, or another one, such as 5000 or 10.
    const auto add = [](int32_t stored, const Bytes& stream) { seed("type_f", be(static_cast<uint32_t>(stored), 4) + stream); };
    const Bytes sg = greedy_type_f(sg_image(40, 100, 600));
    add(static_cast<int32_t>(sg.size()), sg);
    add(5000, greedy_type_f(sg_image(1, 1, 37)));  // accepted as an image though not larger
    const Bytes plain = greedy_type_f(plain_data(3000));
    add(static_cast<int32_t>(plain.size()), plain);
    add(100, greedy_type_f(palette_block()));
    TypeFWriter far;
    // The 4100 literals come first because a reference at distance 4096 needs that much output
    // behind it.
    far.literals(plain_data(4100, 3)).reference(4096, 15).reference(1, 200, true).reference(3, 7).reference(17, 12, true);
    add(10, far.finish());
    add(10, type_f_entries_near_capacity());
    TypeFWriter cut;
    cut.literals(bytes_of("ABCD")).reference(2, 6);
    add(1, cut.unterminated());
    add(0, TypeFWriter().finish());
}

// The leading byte is 1 before an E or M list and 0 before an N list.
void frame_record_seeds() {
    seed("frame_records", Bytes{1} + frame_list('E', kFramesE));
    seed("frame_records", Bytes{0} + frame_list('N', kFramesN));
    // 300 frames are more than a one-byte counter can hold.
    std::vector<Frame> many(300, frame(3, 3, 1));
    seed("frame_records", Bytes{1} + frame_list('M', many));
    seed("frame_records", Bytes{0} + frame_list('N', {frame(80, 1, 0), frame(79, 1, 0, 1)}));
    Frame open = frame(1, 1, 0);
    // Must be cleared before frame_list turns the frame into bytes.
    open.end_mark = 0;
    seed("frame_records", Bytes{1} + frame_list('E', {open}));  // no end mark
}

void sprite_set_seeds() {
    const auto add = [](uint8_t kind, bool palette, uint32_t stored, const Bytes& stream) {
        // Input layout: kind, palette flag, stored size in three bytes, stream. The size must stay
        // below 1 << 24; 100000 becomes 01 86 A0.
        seed("sprite_set", Bytes{kind, static_cast<uint8_t>(palette ? 1 : 0)} + be(stored, 3) + stream);
    };
    for (const bool palette : {false, true}) {
        add('E', palette, 20, sprite_entry('E', kFramesE, planes(40, 3)));
        add('M', palette, 20, sprite_entry('M', kFramesE, planes(200, 5)));
        add('N', palette, 30, sprite_entry('N', kFramesN, planes(64, 7)));
    }
    add('E', true, 10, sprite_entry_far('E'));
    add('N', false, 10, sprite_entry_far('N'));
    add('E', true, 100000, sprite_entry('E', kFramesE, planes(40, 3)));  // not larger than stored: declined
    std::vector<Frame> many(400);
    // The value wraps at 256: frame 85 gets 255 and frame 86 gets 2.
    for (size_t k = 0; k < many.size(); ++k) many[k] = frame(2, 2, static_cast<uint8_t>(k * 3));
    add('M', true, 0, sprite_entry('M', many, planes(30, 2)));
}

void sg_probe_seeds() {
    // The last two bytes are tried at 80 and 200 and at one past each, 81 and 201, and also with a
    // zero; the last seed spoils the first letter instead.
    for (const Bytes& b : {Bytes{'S', 'G', 40, 100}, Bytes{'S', 'G', 80, 200}, Bytes{'S', 'G', 0, 1},
                           Bytes{'S', 'G', 81, 1}, Bytes{'S', 'G', 1, 201}, Bytes{'s', 'G', 1, 1}})
        seed("sg_probe", b);
}

// One archive with an entry of every kind.
ArchiveWriter mixed_archive(int dir_bytes, uint8_t group) {
    // F and X are each added twice, once with an image and once with plain data, so the kind alone
    // does not tell what an entry holds.
    ArchiveWriter a(dir_bytes);
    a.add('P', palette_block(), group);
    a.add('F', greedy_type_f(sg_image(40, 100, 800)), group);
    a.add('F', greedy_type_f(plain_data(700)), group);
    a.skip();
    a.add('E', sprite_entry('E', kFramesE, planes(60, 3)), group);
    a.add('M', sprite_entry('M', kFramesE, planes(90, 4)), group);
    a.add('N', sprite_entry('N', kFramesN, planes(50, 5)), group);
    a.add('X', sg_image(20, 20, 200), group);
    a.add('X', plain_data(300), group);
    a.add('E', plain_data(50), group);  // a framed kind that holds no list
    return a;
}

void archive_seeds() {
    for (const int dir : {1024, 2048}) {
        const Bytes a = mixed_archive(dir, 0).bytes();
        // Bit 0 tells the directory size and must match the archive built above. The three seeds
        // get flags 1, 9 and 15 for 1024 bytes, and 0, 8 and 14 for 2048.
        const uint8_t small = dir == 1024 ? 1 : 0;
        seed("archive_entry", Bytes{small} + a);
        seed("archive_entry", Bytes{static_cast<uint8_t>(small | 8)} + a);
        seed("archive_entry", Bytes{static_cast<uint8_t>(small | 2 | 4 | 8)} + a);
    }
    ArchiveWriter odd(2048);
    odd.add('F', greedy_type_f(plain_data(50)));
    odd.set_record(1, 0, 1 << 23, 'X', 10);  // data beyond the end of the file
    odd.set_record(2, 0, 2048, 'N', 0);
    seed("archive_entry", Bytes{0} + odd.bytes());
}

DataFileWriter mixed_data_file() {
    DataFileWriter d;
    d.add("PALETTE", "PAL", palette_block());
    d.add("TITLE", "SGD", sg_image(30, 60, 500));
    d.add("SPRITES", "SGN", sprite_entry('N', kFramesN, planes(70, 6)));
    d.add("sprites2", "sgn", sprite_entry('N', kFramesN, planes(9, 2)));
    d.add("NOTES", "TXT", plain_data(120));
    d.add("BARE", "", plain_data(40));
    // The name has exactly 21 characters. add_raw takes offset and size as given, with no data of
    // its own.
    d.add_raw(std::string("EXACT21CHARACTERNAME!"), "ABC", 0, 16);
    return d;
}

void data_entry_seeds() {
    const DataFileWriter d = mixed_data_file();
    const Bytes idx = d.index_bytes();
    // The index length has only two bytes here, so the index must stay below 65536 bytes. The data
    // file needs no length, as it runs to the end of the input.
    for (const uint8_t flags : {0, 1}) seed("data_entry", Bytes{flags} + be(static_cast<uint32_t>(idx.size()), 2) + idx + d.data_bytes());
    DataFileWriter bad;
    // A sound entry comes before the two bad ones: a negative offset, then the largest 32-bit
    // signed size.
    bad.add("A", "SGN", sprite_entry('N', kFramesN, planes(4, 1)));
    bad.add_raw("NEG", "BIN", -5, 10);
    bad.add_raw("HUGE", "BIN", 0, 0x7FFFFFFF);
    const Bytes bidx = bad.index_bytes();
    seed("data_entry", Bytes{1} + be(static_cast<uint32_t>(bidx.size()), 2) + bidx + bad.data_bytes());
}

void path_seeds() {
    // Several texts name entries that the path_rule target creates in its scratch directory, in
    // another case. Others hold a double-byte character whose second byte is a backslash, a lone
    // lead byte, or a drive that is no letter. The literal before "dir" is split because d is a
    // hex digit and would otherwise extend the escape.
    for (const char* text :
         {"C:\\GAMES\\STAGE.BGK", "  a:\\dir/sub\\FILE.TOOLONGEXT", "\x83\x5C\\x.dat", "\x83\x5C" "dir\\a", "out",
          "1:", "AB:", "..", "OUT/", "\x81", "Sub\\Deep\\X.DAT", "name.with.many.dots", "VERYLONGBASENAME.EXT",
          "c:\\out", "ASTAF007.SGD", "\x93\xfa\x96\x7b.TXT", "out\\..\\Sub"})
        seed("path_rule", bytes_of(text));
}

void conversion_seeds() {
    const auto add = [](uint8_t flags, const Bytes& first, const Bytes& second) {
        // Only the first file has a length; the second is the rest of the input, so nothing may
        // follow it.
        const Bytes files = be(static_cast<uint32_t>(first.size()), 3) + first + second;
        seed("conversion", Bytes{flags} + files);
        // The listing takes the same files (bit 0 the mode, bit 1 GR.BGK):
        // as they are, listed in bytes mode; and in a directory named
        // ゲーム in Shift-JIS, under a name of control and C1 bytes, listed
        // in UTF-8 mode (bits 2 and 3); each as JSON and as lines (bit 4).
        const uint8_t mode = flags & 3;
        // Each name is its length, 6, followed by six bytes. The names stand between the flags and
        // the files, and only in the seeds that set bits 2 and 3.
        const Bytes names = Bytes{6, 0x83, 0x51, 0x81, 0x5B, 0x83, 0x80} + Bytes{6, 0x1B, ']', 0x9B, '3', 'm', 0x07};
        seed("list", Bytes{mode} + files);
        seed("list", Bytes{static_cast<uint8_t>(mode | 16)} + files);
        seed("list", Bytes{static_cast<uint8_t>(mode | 4 | 8)} + names + files);
        seed("list", Bytes{static_cast<uint8_t>(mode | 4 | 8 | 16)} + names + files);
    };
    // Archive pairs: STAGE.BGK, then PELDOR2.AGK with 1024-byte directories.
    ArchiveWriter control(2048);
    control.add('X', plain_data(30));
    control.add('P', palette_block());
    add(0 | 8, control.bytes(), mixed_archive(2048, 1).bytes());
    add(0, control.bytes(), mixed_archive(2048, 1).bytes());
    ArchiveWriter small_control(1024);
    small_control.add('P', palette_block());
    add(4 | 8, small_control.bytes(), mixed_archive(1024, 0).bytes());
    add(6 | 8 | 0x20, control.bytes(), mixed_archive(2048, 0).bytes());  // no free space: the prompt
    add(0 | 8 | 0x30, control.bytes(), mixed_archive(2048, 1).bytes());  // free space unknown

    // A shared-directory pair (GR.BGK).
    SharedPairWriter shared(0);
    shared.add_control('P', palette_block());
    shared.add_conversion('F', greedy_type_f(sg_image(10, 10, 300)));
    shared.add_conversion('N', sprite_entry('N', kFramesN, planes(20, 3)));
    shared.add_conversion('E', sprite_entry('E', kFramesE, planes(20, 3)));
    shared.add_conversion('X', plain_data(64), 2);
    // The shared pair is written to disk and read back to get its bytes. The files lie directly in
    // the root, which must therefore exist already, and are removed so that only the target
    // subdirectories remain.
    const fs::path tmp = g_root / "tmp-shared";
    shared.write((tmp.string() + ".AGK"), (tmp.string() + ".BGK"));
    add(2 | 8, read_file(tmp.string() + ".AGK"), read_file(tmp.string() + ".BGK"));
    fs::remove(tmp.string() + ".AGK");
    fs::remove(tmp.string() + ".BGK");

    // Data files.
    const DataFileWriter d = mixed_data_file();
    add(1 | 8, d.index_bytes(), d.data_bytes());
    add(1 | 2, d.index_bytes(), d.data_bytes());
    DataFileWriter names;
    // After one plain name come a parent directory, a name ending in a double-byte character whose
    // second byte is a backslash, and a name with a slash in it.
    names.add("PAL", "", palette_block());
    names.add("..", "", plain_data(10));
    names.add("A\x83\x5C", "B", plain_data(10));
    names.add("SUB/X", "DAT", plain_data(10));
    add(1 | 8, names.index_bytes(), names.data_bytes());
}

// The pack target's bases are the conversion's, each with a few edits after
// the second file: a flipped byte, a truncation, an append, a new file.
void pack_seeds() {
    // Unlike the conversion layout, the second file has a length too, because the edits follow it.
    const auto add = [](uint8_t flags, const Bytes& first, const Bytes& second, const Bytes& edits) {
        seed("pack", Bytes{flags} + be(static_cast<uint32_t>(first.size()), 3) + first +
                         be(static_cast<uint32_t>(second.size()), 3) + second + edits);
    };
    ArchiveWriter control(2048);
    control.add('X', plain_data(30));
    control.add('P', palette_block());
    const Bytes pair = mixed_archive(2048, 1).bytes();
    // With no edits left to read, the target demands that pack accept the base exactly when it
    // converts.
    add(0, control.bytes(), pair, {});
    // Two flips: file 0 at byte 9 * 131 = 1179 and file 3 at 40 * 131 = 5240, each taken modulo
    // the file's size. File numbers follow the order of the upper-cased names.
    add(0, control.bytes(), pair, {0, 0, 9, 0, 3, 40});
    // Appends the eight bytes 1 to 8 to file 1, then cuts file 4 to half.
    add(0, control.bytes(), pair, {2, 1, 8, 1, 2, 3, 4, 5, 6, 7, 8, 1, 4, 0});
    // Operation 3 with number 0 picks the first new name, BSTAQ005, and gives it the next 12
    // bytes.
    add(0, control.bytes(), pair, {3, 0, 12, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    ArchiveWriter small_control(1024);
    small_control.add('P', palette_block());
    add(4, small_control.bytes(), mixed_archive(1024, 0).bytes(), {0, 2, 77});
    const DataFileWriter d = mixed_data_file();
    add(1, d.index_bytes(), d.data_bytes(), {});
    // Flips a byte of file 1, then adds NEW.TXT, number 4 of the new names, with eight bytes.
    add(1, d.index_bytes(), d.data_bytes(), {0, 1, 5, 3, 4, 8, 1, 2, 3, 4, 5, 6, 7, 8});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <directory>\n", argv[0]);
        return 2;
    }
    g_root = argv[1];
    // Nothing clears an existing directory, so seeds of an earlier run stay there if their names
    // are no longer written.
    fs::create_directories(g_root);
    type_f_seeds();
    frame_record_seeds();
    sprite_set_seeds();
    sg_probe_seeds();
    archive_seeds();
    data_entry_seeds();
    path_seeds();
    conversion_seeds();
    pack_seeds();
    return 0;
}
