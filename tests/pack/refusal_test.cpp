// Every way a directory cannot round-trip: pack names the entry and the
// reason, exits with 1 and writes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "fixture.h"

namespace varnex::test {
namespace {

// Each unit is 4 bytes, and only its first byte varies: it holds one value for 11 units and cycles
// through 0 to 3, so the pattern repeats every 44 units. The long repeats give a plane stream room
// to shrink; 1024 units make the 4096 bytes that the KT2 noise case overwrites.
Bytes planes_like(size_t units) {
    Bytes out;
    for (size_t i = 0; i < units; ++i) out.insert(out.end(), {static_cast<uint8_t>((i / 11) % 4), 1, 2, 3});
    return out;
}

// The pair most refusals start from; its files: BSTAQ000, BSTAX001.SGD,
// BSTAF002, BSTAE003.KT2 (4096 bytes of planes on palettes 5 and 9),
// BSTAE004 (stored under kind E), and slot 5 empty.
void write_pair(const PackFixture& f) {
    f.write_control();
    // The order of the calls fixes the record numbers, and the names in the cases depend on it:
    // the third entry added is record 2, hence BSTAF002. An entry inserted in the middle would
    // shift every later name. Five entries fill slots 0 to 4, which leaves 5 free for cases that
    // must fail on the name and not on an occupied slot.
    ArchiveWriter conv;
    conv.add('Q', plain_data(300));
    conv.add('X', sg_image(40, 100, 500));
    conv.add('F', greedy_type_f(text_like(2000)));
    conv.add('E', sprite_entry('E', {frame(2, 3, 5), frame(1, 1, 9)}, planes_like(1024)));
    // These bytes form no frame-record list, so the entry stays a stored file without .KT2
    // although its kind is E. One case later replaces it with a real list.
    conv.add('E', plain_data(100, 4));
    conv.write(f.base("STAGE.BGK"));
}

// Files: PAL.BIN (the palette block), HERO.KT2, README.TXT.
void write_data(const PackFixture& f) {
    DataFileWriter data;
    data.add("PAL", "BIN", palette_block(6));
    // Palettes 10 and 11 tie this sprite set to PAL.BIN: the palette case edits palette 10 there
    // and leaves HERO.KT2 alone.
    data.add("HERO", "SGN", sprite_entry('N', {frame(2, 3, 10), frame(1, 1, 11)}, planes_like(300)));
    data.add("README", "TXT", text_like(300));
    data.write(f.base("GAME.DAT"), f.base("GAME.IDX"));
}

// An archive whose second entry ends at 16 MiB: nothing can go after it.
void write_full_pair(const PackFixture& f) {
    f.write_control();
    ArchiveWriter conv;
    conv.add('Q', plain_data(100));
    // The size is what remains of 16 MiB after the 2048-byte directory and the 100 bytes of the
    // first entry: 16777216 - 2048 - 100 = 16775068. A BSTAQ000 grown from 100 to 200 bytes no
    // longer fits its place, and the end of the archive, offset 16777216, is already the limit.
    conv.add('Q', Bytes(16 * 1024 * 1024 - 2048 - 100, 0x20));
    conv.write(f.base("STAGE.BGK"));
}

// Pair and full use the same two container names, so the test converts them alike. Data needs only
// GAME.DAT, since its palette block is one of its own records.
enum class Base { pair, data, full };

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores. The edit runs on the converted files, before pack. The message is searched for as a
// substring and may stop early: "(3" leaves the rest of the stream size open.
struct Refusal {
    const char* name;
    Base base;
    std::function<void(const PackFixture&)> edit;
    std::string message;  // what err must hold after "varnex-tool: "
    bool out_is_base = false;
};

// The file keeps its length. An offset past its end throws from at(), which fails the case instead
// of writing outside the buffer.
void with_byte(const PackFixture& f, const std::string& name, size_t at, uint8_t value) {
    Bytes b = f.read(name);
    b.at(at) = value;
    f.write(name, b);
}

std::vector<Refusal> refusals() {
    // Offsets are spelled out as sums. In the KT2, 8 + 32 + 4 = 44 falls in the second 32-byte
    // palette, the one the message calls palette 1; byte 3 is the kind. In PAL.BIN, 2 + 32 * 10 +
    // 3 = 325 is byte 3 of palette 10, after 2 leading bytes.
    return {
        {"type_f_stream_not_smaller", Base::pair, [](const PackFixture& f) { f.write("BSTAF002", plain_data(300)); },
         "BSTAF002: its smallest type F stream (3"},
        {"kt2_stream_not_smaller", Base::pair,
         [](const PackFixture& f) {
             Bytes kt2 = f.read("BSTAE003.KT2");
             const Bytes noise = plain_data(4096, 8);
             // Only the last 4096 bytes, the planes, become noise. The header, palettes and frame
             // records before them stay valid, so the size of the stream is the only ground for
             // refusal.
             std::copy(noise.begin(), noise.end(), kt2.end() - 4096);
             f.write("BSTAE003.KT2", kt2);
         },
         "BSTAE003.KT2: its frame records and smallest plane stream"},
        {"kt2_palette_not_in_block", Base::pair, [](const PackFixture& f) { with_byte(f, "BSTAE003.KT2", 8 + 32 + 4, 0); },
         "BSTAE003.KT2: its palette 1 matches no palette of the palette block"},
        {"kt2_of_another_kind", Base::pair, [](const PackFixture& f) { with_byte(f, "BSTAE003.KT2", 3, 'M'); },
         "BSTAE003.KT2: its KT2 header says kind M where its name says E"},
        {"stored_file_now_an_sg_image", Base::pair,
         [](const PackFixture& f) { f.write("BSTAQ000", sg_image(10, 10, 300)); },
         "BSTAQ000: its bytes now begin like an SG image, so varnex would name it BSTAQ000.SGD"},
        {"stored_file_now_a_frame_list", Base::pair,
         [](const PackFixture& f) { f.write("BSTAE004", sprite_entry('E', {frame(4, 4, 0)}, Bytes(400, 0))); },
         "BSTAE004: its bytes now begin like a frame-record list, so varnex would build the sprite set BSTAE004.KT2"},
        {"sgd_no_longer_an_sg_image", Base::pair, [](const PackFixture& f) { with_byte(f, "BSTAX001.SGD", 0, 'X'); },
         "BSTAX001.SGD: it is no longer an SG image, so varnex would name it BSTAX001"},
        {"new_file_in_an_occupied_slot", Base::pair, [](const PackFixture& f) { f.write("BSTAQ003", plain_data(10)); },
         "BSTAQ003: record 3 is taken by BSTAE003.KT2"},
        {"new_file_past_the_directory", Base::pair, [](const PackFixture& f) { f.write("BSTAQ300", plain_data(10)); },
         "BSTAQ300: record 300 is past the directory's 256 records"},
        {"new_file_of_another_group", Base::pair, [](const PackFixture& f) { f.write("ASTAQ005", plain_data(10)); },
         "ASTAQ005: it names a record of group A, not of this archive's group B"},
        {"name_in_another_case", Base::pair,
         [](const PackFixture& f) { std::filesystem::rename(f.file("BSTAQ000"), f.file("bstaq000")); },
         "bstaq000: its name differs only in case from BSTAQ000, the name varnex gives that record"},
        {"emptied_stored_file", Base::pair, [](const PackFixture& f) { f.write("BSTAQ000", {}); },
         "BSTAQ000: the file is empty, and varnex holds no entry of 0 bytes: delete it to keep the base's entry"},
        {"kt2_under_a_kind_without_sprite_sets", Base::pair,
         [](const PackFixture& f) { f.write("BSTAQ005.KT2", f.read("BSTAE003.KT2")); },
         "BSTAQ005.KT2: an entry of kind Q never becomes a KT2 sprite set: name it BSTAQ005"},
        {"new_record_name_in_another_case", Base::data,
         [](const PackFixture& f) { std::filesystem::rename(f.file("README.TXT"), f.file("readme.txt")); },
         "readme.txt: its name differs only in case from the record README.TXT"},
        {"two_files_for_one_record", Base::pair,
         [](const PackFixture& f) { f.write("BSTAQ000.SGD", sg_image(10, 10, 300)); },
         "BSTAQ000.SGD: it names the same record as BSTAQ000"},
        {"archive_past_16_mib", Base::full, [](const PackFixture& f) { f.write("BSTAQ000", plain_data(200)); },
         "BSTAQ000: its data would lie at offset 16777216 with 200 bytes, past the 16 MiB"},
        {"palette_edit_changes_unedited_sprite_set", Base::data,
         [](const PackFixture& f) { with_byte(f, "PAL.BIN", 2 + 32 * 10 + 3, 0xEE); },
         "HERO.KT2: the edited palette block changes this sprite set, whose file was not edited"},
        {"new_record_name_too_long", Base::data,
         [](const PackFixture& f) { f.write("ABCDEFGHIJKLMNOPQRSTUVWXYZ.TXT", plain_data(10)); },
         "ABCDEFGHIJKLMNOPQRSTUVWXYZ.TXT: its name does not fit the index"},
        {"new_record_extension_too_long", Base::data, [](const PackFixture& f) { f.write("A.LONG", plain_data(10)); },
         "A.LONG: its name does not fit the index"},
        {"new_record_name_with_a_space", Base::data, [](const PackFixture& f) { f.write("MY MAP.TXT", plain_data(10)); },
         "MY MAP.TXT: its name does not fit the index"},
        {"output_directory_is_the_base_directory", Base::pair, [](const PackFixture&) {},
         "the output directory is the directory of", true},
    };
}

class Refused : public ::testing::TestWithParam<Refusal> {};

// Each case builds its own PackFixture, converts the base, applies one edit and packs, so no edit
// reaches another case.
TEST_P(Refused, NamesTheEntryAndTheReasonExitsOneAndWritesNothing) {
    const Refusal& c = GetParam();
    PackFixture f;
    if (c.base == Base::data) {
        write_data(f);
        ASSERT_TRUE(f.convert({"GAME.DAT"}));
    } else {
        c.base == Base::pair ? write_pair(f) : write_full_pair(f);
        ASSERT_TRUE(f.convert({"CG.AGK", "STAGE.BGK"}));
    }
    c.edit(f);
    // The listing is taken after the edit and just before pack. Taken earlier, files the edit
    // itself adds or renames would count as differences.
    const std::vector<std::string> base_before = f.dir().tree();
    PackRun r;
    // PackFixture::pack writes into OUT, so this case calls run_pack directly with BASE as the
    // output directory. The streams are copied into the same PackRun, and the checks below serve
    // both branches.
    if (c.out_is_base) {
        PackOptions options;
        options.containers = {f.base("CG.AGK"), f.base("STAGE.BGK")};
        options.dir = f.dir() / "FILES";
        options.out_dir = f.dir() / "BASE";
        options.text = TextMode::bytes;
        std::ostringstream out;
        std::ostringstream err;
        r.status = run_pack(options, out, err);
        r.out = out.str();
        r.err = err.str();
    } else {
        r = f.pack();
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("varnex-tool: " + c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    // In the out_is_base case OUT is not the target, so the comparison of the trees below is the
    // check that looks beyond it.
    EXPECT_TRUE(f.output().empty());
    EXPECT_EQ(f.dir().tree(), base_before);  // nor anything anywhere else
}

INSTANTIATE_TEST_SUITE_P(Cases, Refused, ::testing::ValuesIn(refusals()),
                         [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// Every entry that cannot round-trip is named, not only the first.
TEST(RefusedTogether, EachFailingEntryHasItsLine) {
    PackFixture f;
    write_pair(f);
    ASSERT_TRUE(f.convert({"CG.AGK", "STAGE.BGK"}));
    // Two unrelated failures in one archive: a type F entry that no longer shrinks, and an SG
    // image whose first byte is broken. Pack has to go on past the first to report the second.
    f.write("BSTAF002", plain_data(300));
    with_byte(f, "BSTAX001.SGD", 0, 'X');
    const PackRun r = f.pack();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("varnex-tool: BSTAF002: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("varnex-tool: BSTAX001.SGD: "), std::string::npos) << r.err;
    // The count must match the two edits above. The closing line also shows that one bad entry
    // holds back the whole output, not just itself.
    EXPECT_NE(r.err.find("varnex-tool: nothing written: 2 entries do not round-trip"), std::string::npos) << r.err;
    EXPECT_TRUE(f.output().empty());
}

}  // namespace
}  // namespace varnex::test
