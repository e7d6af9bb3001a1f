// Archive-pair runs of the real binary: directory sizes, the shared
// directory of GR, the palette search, what each entry becomes, the progress
// lines, and where a run stops.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "support/formats.h"
#include "support/progress_lines.h"
#include "support/scratch.h"
#ifndef _WIN32
#include "support/pty_run.h"
#include "support/shell_launch.h"
#endif

namespace varnex::test {
namespace {

// The trees are compared as whole lists, so the order matters. Sorting goes by byte value:
// capitals come before small letters, and "out/" before "out/BSTAQ000".
std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

// A frame-record list with its plane stream, and what it becomes.
struct Sprite {
    // The frames and planes are kept beside the stored entry because expected_kt2 builds the
    // expected file from them and the palette, while the archive gets only the stored bytes.
    std::vector<Frame> frames;
    Bytes planes;
    Bytes stored;
};

// The kind given here has to be given to expected_kt2 too, or the expected file is built for
// another kind of entry.
Sprite sprite(uint8_t kind) {
    Sprite s;
    s.frames = {frame(2, 3, 5), frame(1, 1, 9), frame(4, 2, 5)};
    // i / 16 runs from 0 to 31, sixteen bytes of each value, so data taken from the wrong place in
    // the stream shows up in the comparison.
    for (int i = 0; i < 512; ++i) s.planes.push_back(static_cast<uint8_t>(i / 16));
    s.stored = sprite_entry(kind, s.frames, s.planes);
    return s;
}

// A kind N list whose sprite set is exactly 8194 bytes: 8 + 32 + 6 + 8148.
Bytes sprite_set_of_palette_size() {
    return sprite_entry('N', {frame(1, 1, 0)}, Bytes(8148, 0));
}

// The third argument is the length in bytes. It equals a palette's, so length alone cannot tell
// the two apart.
Bytes palette_sized_sg_image() { return sg_image(40, 100, 8194); }

// The palette goes into record 1, behind an entry that the search has to pass over. dir_bytes must
// agree with the directory size that the run takes from the conversion archive's name, since that
// size holds for both archives.
void write_control(const ScratchDir& dir, const Bytes& palette, int dir_bytes = 2048) {
    ArchiveWriter control(dir_bytes);
    control.add('X', plain_data(100));
    control.add('P', palette);
    control.write(dir / "CG.AGK");
}

// An output name is B from .BGK, STA from STAGE, the kind byte and the record number in three
// digits. Unused records count too: after records 0 to 3 and skip(2), the E entry is number 006.
// An extension is added only where the data was recognised and converted or is an image; the rest
// is written as stored.
TEST(ArchivePair, EachKindOfEntryBecomesItsFile) {
    ScratchDir dir;
    const Bytes palette = palette_block(3);
    write_control(dir, palette);

    const Bytes stored_sg = sg_image(40, 100, 500);
    const Bytes image = sg_image(40, 100, 640, 0x22);
    const Bytes packed_image = greedy_type_f(image);
    const Bytes packed_noise = greedy_type_f(plain_data(200));  // expands to less than it takes
    const Sprite e = sprite('E');
    const Bytes short_list{10, 20, 0};  // at the end of the archive: no end mark, so stored

    ArchiveWriter conv;
    conv.add('Q', plain_data(300));
    conv.add('X', stored_sg);
    conv.add('F', packed_image);
    conv.add('F', packed_noise);
    conv.skip(2);
    conv.add('E', e.stored);
    conv.add(0x07, plain_data(40));  // a control byte in the name
    // Records 0 to 7 are taken so far, so 192 unused ones fill 8 to 199 and the next entry is
    // record 200.
    conv.skip(192);
    conv.add('Q', plain_data(10, 3));  // record 200: the directory has 256 records
    conv.add('E', short_list);
    conv.write(dir / "STAGE.BGK");

    const RunResult r = run_varnex({"CG.AGK", "STAGE.BGK"}, dir.path());
    const Bytes kt2 = expected_kt2('E', e.frames, &palette, e.planes);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "BSTAQ000        300\n"
                     "BSTAX001.SGD    500\n" +
                         line("BSTAF002.SGD", packed_image.size(), 640) + line("BSTAF003", packed_noise.size()) +
                         line("BSTAE006.KT2", e.stored.size(), kt2.size()) +
                         "BSTA?007        40\n"
                         "BSTAQ200        10\n"
                         "BSTAE201        3\n");
    // The file name keeps the byte 07 that the progress line shows as a question mark. It is
    // written \a because \x would take the digits of 007 into the same escape.
    EXPECT_EQ(dir.tree(), sorted({"CG.AGK", "STAGE.BGK", "BSTAQ000", "BSTAX001.SGD", "BSTAF002.SGD", "BSTAF003",
                                  "BSTAE006.KT2", "BSTA\a007", "BSTAQ200", "BSTAE201"}));
    EXPECT_EQ(read_file(dir / "BSTAQ000"), plain_data(300));
    EXPECT_EQ(read_file(dir / "BSTAX001.SGD"), stored_sg);
    EXPECT_EQ(read_file(dir / "BSTAF002.SGD"), image);
    // The packed bytes are expected, not the 200 they expand to; that is why the progress line has
    // one size and the name no extension.
    EXPECT_EQ(read_file(dir / "BSTAF003"), packed_noise);
    EXPECT_EQ(read_file(dir / "BSTAE006.KT2"), kt2);
    EXPECT_EQ(read_file(dir / "BSTA\a007"), plain_data(40));
    EXPECT_EQ(read_file(dir / "BSTAQ200"), plain_data(10, 3));
    EXPECT_EQ(read_file(dir / "BSTAE201"), short_list);
}

// The conversion archive's base name sets the directory size of both
// archives; its first three letters and its extension's letter begin the
// output names.
TEST(ArchivePair, ConversionNameSetsDirectorySizeAndNames) {
    struct Case {
        std::string conversion;
        int dir_bytes;
        std::string prefix;
    };
    // PELDOR2 has the 1024-byte directory in capitals and small letters alike, and PELDOR shows
    // that a name one character shorter does not. AB has just two letters to give, so its prefix
    // is CAB. Small letters come out as capitals in the prefix.
    const std::vector<Case> cases{
        {"PELDOR2.CGK", 1024, "CPEL"}, {"peldor2.cgk", 1024, "CPEL"}, {"PELDOR.CGK", 2048, "CPEL"},
        {"GRX.AGK", 2048, "AGRX"},     {"AB.CGK", 2048, "CAB"},       {"STAGE.q", 2048, "QSTA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.conversion);
        ScratchDir dir;
        write_control(dir, palette_block(), c.dir_bytes);
        ArchiveWriter conv(c.dir_bytes);
        conv.add('Q', plain_data(20));
        // A directory record takes 8 bytes, so 1024 bytes hold 128 records: the first entry is
        // record 0, the skip fills 1 to 126, and the next is 127. For 2048 bytes the last is 255.
        // A directory read too short would lose this entry.
        conv.skip(c.dir_bytes / 8 - 2);
        conv.add('Q', plain_data(30, 2));  // the last record
        conv.write(dir / c.conversion);

        const RunResult r = run_varnex({"CG.AGK", c.conversion}, dir.path());
        const std::string first = c.prefix + "Q000";
        // No zero padding is needed, as 127 and 255 both have three digits.
        const std::string last = c.prefix + "Q" + std::to_string(c.dir_bytes / 8 - 1);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, line(first, 20) + line(last, 30));
        EXPECT_EQ(dir.tree(), sorted({"CG.AGK", c.conversion, first, last}));
        EXPECT_EQ(read_file(dir / last), plain_data(30, 2));
    }
}

TEST(ArchivePair, ConversionArchiveWithoutExtensionLetterIsRefusedBeforeAnyOpen) {
    for (const std::string conversion : {"STAGE", "STAGE."}) {
        SCOPED_TRACE(conversion);
        ScratchDir dir;  // no archives at all: nothing may be opened
        const RunResult r = run_varnex({"CG.AGK", conversion, "out"}, dir.path());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, sjis("コンバートファイルが特定出来ません\n"));
        // A failed open would report here, as CG.AGK does not exist either; an empty stream shows
        // that the name was refused first.
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(dir.tree().empty());

        // The drive letter is looked at first.
        const RunResult bad_drive = run_varnex({"CG.AGK", conversion, "1:"}, dir.path());
        EXPECT_EQ(bad_drive.status, 1);
        EXPECT_EQ(bad_drive.out, sjis("ドライブ名が不正です\n"));
    }
}

// GR shares the control archive's 1024-byte directory: the palette comes from
// the control group's records, the converted entries are the records of the
// conversion archive's group, read from GR.BGK at those records' offsets.
TEST(ArchivePair, SharedDirectoryOfGr) {
    for (const std::string conversion : {"GR.BGK", "gr.bgk"}) {
        SCOPED_TRACE(conversion);
        ScratchDir dir;
        const Bytes palette = palette_block(5);
        const Sprite e = sprite('E');
        const Sprite n = sprite('N');
        const Bytes image = sg_image(40, 100, 640, 0x33);
        const Bytes packed_image = greedy_type_f(image);

        // Groups are numbered from the extension letter minus 65: A of X.AGK is 0, the control
        // group, and B of GR.BGK is 1, the converted one. Control and conversion entries share one
        // run of record numbers, given at the right.
        SharedPairWriter pair(0);
        pair.add_control('X', plain_data(60));             // 0: searched, passed over
        pair.add_conversion('Q', plain_data(70), 2);         // 1: another group
        pair.add_conversion('P', palette_block(9), 1);       // 2: converted, not searched
        pair.add_control('X', palette_sized_sg_image());     // 3: an image, not the palette
        pair.add_control('P', palette);                      // 4: the palette
        pair.add_control('P', palette_block(6));             // 5: not looked at
        pair.add_conversion('Q', plain_data(300), 1);        // 6
        pair.skip();                                         // 7
        pair.add_conversion('E', e.stored, 1);               // 8
        pair.add_conversion('N', n.stored, 1);               // 9: N is stored data here
        pair.add_conversion('F', packed_image, 1);           // 10
        pair.write(dir / "X.AGK", dir / conversion);

        const RunResult r = run_varnex({"X.AGK", conversion}, dir.path());
        // Built with palette_block(5) from record 4. A search that took the palette of record 2 or
        // record 5 would give other bytes in the KT2 file.
        const Bytes kt2 = expected_kt2('E', e.frames, &palette, e.planes);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        // The numbers are positions in the shared directory, not within the group, so the first
        // converted entry is 002. Record 1 belongs to group 2 and gives neither a line nor a file.
        EXPECT_EQ(r.out, "BGRP002         8194\nBGRQ006         300\n" +
                             line("BGRE008.KT2", e.stored.size(), kt2.size()) + line("BGRN009", n.stored.size()) +
                             line("BGRF010.SGD", packed_image.size(), 640));
        EXPECT_EQ(dir.tree(), sorted({"X.AGK", conversion, "BGRP002", "BGRQ006", "BGRE008.KT2", "BGRN009",
                                      "BGRF010.SGD"}));
        EXPECT_EQ(read_file(dir / "BGRP002"), palette_block(9));
        EXPECT_EQ(read_file(dir / "BGRQ006"), plain_data(300));
        EXPECT_EQ(read_file(dir / "BGRE008.KT2"), kt2);
        EXPECT_EQ(read_file(dir / "BGRN009"), n.stored);
        EXPECT_EQ(read_file(dir / "BGRF010.SGD"), image);
    }
}

// Entries that are 8194 bytes only once loaded as an image or a sprite set,
// or that are one byte off, are not the palette.
void add_palette_decoys(ArchiveWriter& control) {
    control.add('X', plain_data(100));
    // An unused record must not end the search, since the palette may come after it.
    control.skip();
    control.add('X', palette_sized_sg_image());
    control.add('N', sprite_set_of_palette_size());
    control.add('X', plain_data(8193));
    control.add('X', plain_data(8195));
}

TEST(ArchivePair, PaletteIsTheFirstStoredEntryOf8194Bytes) {
    ScratchDir dir;
    const Bytes palette = palette_block(3);
    ArchiveWriter control;
    add_palette_decoys(control);
    control.add('P', palette);
    // A second palette with other contents: if the search went on and took it, the KT2 file would
    // differ from the expected one.
    control.add('P', palette_block(4));
    control.write(dir / "CG.AGK");
    const Sprite m = sprite('M');
    ArchiveWriter conv;
    conv.add('M', m.stored);
    conv.write(dir / "STAGE.BGK");

    const RunResult r = run_varnex({"CG.AGK", "STAGE.BGK"}, dir.path());
    const Bytes kt2 = expected_kt2('M', m.frames, &palette, m.planes);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, line("BSTAM000.KT2", m.stored.size(), kt2.size()));
    EXPECT_EQ(read_file(dir / "BSTAM000.KT2"), kt2);
}

TEST(ArchivePair, NoPaletteStopsBeforeAnyFile) {
    ScratchDir dir;
    ArchiveWriter control;
    add_palette_decoys(control);
    control.write(dir / "CG.AGK");
    ArchiveWriter conv;
    conv.add('Q', plain_data(300));
    conv.write(dir / "STAGE.BGK");

    const RunResult r = run_varnex({"CG.AGK", "STAGE.BGK"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, sjis("パレットデータの読み込みに失敗しました\n"));
    EXPECT_EQ(r.err, "");
    // STAGE.BGK is whole and holds only plain data, which needs no palette; still nothing is
    // written, so the palette is required before the first entry is converted.
    EXPECT_EQ(dir.tree(), sorted({"CG.AGK", "STAGE.BGK"}));
}

// Each way a run stops: the message, the exit status, and which files exist.
TEST(ArchivePair, FailuresStopTheRun) {
    struct Case {
        std::string what;
        // A plain function pointer, so the lambdas below cannot capture anything and get the
        // directory as their argument.
        void (*prepare)(const ScratchDir&);
        std::string out;
        std::string err;
        // The whole tree after the run, compared as it stands, so the names must be listed in
        // sorted order.
        std::vector<std::string> files;
    };
    const std::vector<Case> cases{
        {"control archive missing",
         [](const ScratchDir& d) {
             ArchiveWriter conv;
             conv.add('Q', plain_data(300));
             conv.write(d / "STAGE.BGK");
         },
         "", sjis("varnex: ファイルのオープンに失敗しました(CG.AGK)\n"), {"STAGE.BGK"}},
        {"control archive shorter than its directory",
         [](const ScratchDir& d) { write_file(d / "CG.AGK", plain_data(100)); },
         "", sjis("varnex: ファイルの読み込みの失敗しました\n"), {"CG.AGK"}},
        {"conversion archive missing",
         [](const ScratchDir& d) { write_control(d, palette_block()); },
         "", sjis("varnex: ファイルのオープンに失敗しました(STAGE.BGK)\n"), {"CG.AGK"}},
        {"an entry of the palette search runs past the end",
         [](const ScratchDir& d) {
             ArchiveWriter control;
             // The record is set by its number, and skip() then moves the writer past it, so the
             // palette lands in record 1. The search meets record 0 first and the run ends there,
             // although a good palette follows.
             control.set_record(0, 0, 1 << 20, 'X', 100);
             control.skip();
             control.add('P', palette_block());
             control.write(d / "CG.AGK");
             ArchiveWriter conv;
             conv.add('Q', plain_data(300));
             conv.write(d / "STAGE.BGK");
         },
         "", sjis("varnex: ファイルの読み込みに失敗しました\n"), {"CG.AGK", "STAGE.BGK"}},
        {"an entry of the conversion runs past the end",
         [](const ScratchDir& d) {
             write_control(d, palette_block());
             ArchiveWriter conv;
             conv.add('Q', plain_data(300));
             conv.skip();
             conv.add('Q', plain_data(20));
             // The bad record lies between two good ones. Record 0 is already written and stays;
             // record 1 gets no progress line, as it never loads; record 2 is not reached.
             conv.set_record(1, 0, 1 << 20, 'Q', 100);
             conv.write(d / "STAGE.BGK");
         },
         "BSTAQ000        300\n", sjis("varnex: ファイルの読み込みに失敗しました\n"),
         {"BSTAQ000", "CG.AGK", "STAGE.BGK"}},
        {"an old file that cannot be deleted",
         [](const ScratchDir& d) {
             write_control(d, palette_block());
             ArchiveWriter conv;
             conv.add('Q', plain_data(300));
             conv.add('Q', plain_data(20));
             conv.write(d / "STAGE.BGK");
             // A directory stands where the second output file should go. Its progress line is
             // expected all the same, because the line is printed before the file is written.
             std::filesystem::create_directory(d / "BSTAQ001");
         },
         "BSTAQ000        300\nBSTAQ001        20\n", "varnex: BSTAQ001: Is a directory\n",
         {"BSTAQ000", "BSTAQ001/", "CG.AGK", "STAGE.BGK"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        c.prepare(dir);
        const RunResult r = run_varnex({"CG.AGK", "STAGE.BGK"}, dir.path());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(dir.tree(), c.files);
        // In each case that prints progress lines, the first is for BSTAQ000, so any output means
        // that this file was finished before the stop and must be intact.
        if (c.out != "") {
            EXPECT_EQ(read_file(dir / "BSTAQ000"), plain_data(300));
        }
    }
}

// A kind byte that is a separator would put the file elsewhere.
TEST(ArchivePair, KindByteThatIsASeparatorIsRefused) {
    for (const char kind : {'/', '\\', ':'}) {
        const std::string name = std::string("BSTA") + kind + "001";
        SCOPED_TRACE(name);
        ScratchDir dir;
        write_control(dir, palette_block());
        ArchiveWriter conv;
        conv.add('Q', plain_data(300));
        conv.add(static_cast<uint8_t>(kind), plain_data(50));
        conv.add('Q', plain_data(20));
        conv.write(dir / "STAGE.BGK");
        std::filesystem::create_directory(dir / "out");

        const RunResult r = run_varnex({"CG.AGK", "STAGE.BGK", "out"}, dir.path());
        EXPECT_EQ(r.status, 1);
        // The line for the refused entry comes before the refusal. The file of record 0 stays, and
        // record 2 is not tried, so it has no line. A file placed outside the output directory
        // would show in the tree below.
        EXPECT_EQ(r.out, "BSTAQ000        300\n" + line(name, 50));
        EXPECT_EQ(r.err, "varnex: " + sjis("出力ファイル名が不正です(") + name + ")\n");
        EXPECT_EQ(dir.tree(), sorted({"CG.AGK", "STAGE.BGK", "out/", "out/BSTAQ000"}));
    }
}

// The shell's redirections come from /bin/sh: POSIX only.
#ifndef _WIN32
// A log that takes both streams into one file keeps the order in which the
// lines were written, although standard output to a file is buffered.
TEST(ArchivePair, LogOfBothStreamsKeepsTheOrderOfLines) {
    ScratchDir dir;
    write_control(dir, palette_block());
    ArchiveWriter conv;
    conv.add('Q', plain_data(300));
    conv.add('Q', plain_data(20));
    // Record 2 follows the two added entries, so both are converted before the run fails and there
    // are lines in both streams.
    conv.set_record(2, 0, 1 << 20, 'Q', 100);
    conv.write(dir / "STAGE.BGK");

    // The log is opened before 2>&1, so standard error follows it there; the other way round it
    // would go to the terminal. The echo is the shell's last command: the shell itself ends with
    // 0, and the program's status 1 is what the terminal shows.
    PtyRun run(shell_launch("\"$0\" CG.AGK STAGE.BGK > log 2>&1; echo $?", dir.path()));
    EXPECT_EQ(run.wait_exit(), 0);
    EXPECT_EQ(run.out(), "1\n");
    const Bytes log = read_file(dir / "log");
    // The program has to flush standard output before it writes the message, or the buffered lines
    // would land after it in the log.
    EXPECT_EQ(std::string(log.begin(), log.end()),
              "BSTAQ000        300\nBSTAQ001        20\n" + sjis("varnex: ファイルの読み込みに失敗しました\n"));
}
#endif

TEST(ArchivePair, OldOutputFilesAreReplaced) {
    ScratchDir dir;
    write_control(dir, palette_block());
    ArchiveWriter conv;
    conv.add('Q', plain_data(300));
    conv.add('X', sg_image(40, 100, 50));
    conv.write(dir / "STAGE.BGK");
    std::filesystem::create_directory(dir / "out");
    // The old file is longer than the new 300 bytes, so writing over it without cutting it would
    // leave a tail of z. The second old file is shorter than its replacement.
    write_file(dir / "out/BSTAQ000", Bytes(5000, 'z'));
    write_file(dir / "out/BSTAX001.SGD", Bytes(10, 'z'));
    ::chmod((dir / "out/BSTAX001.SGD").c_str(), 0444);  // read-only: still replaced

    const RunResult r = run_varnex({"CG.AGK", "STAGE.BGK", "out"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "BSTAQ000        300\nBSTAX001.SGD    50\n");
    EXPECT_EQ(read_file(dir / "out/BSTAQ000"), plain_data(300));
    EXPECT_EQ(read_file(dir / "out/BSTAX001.SGD"), sg_image(40, 100, 50));
    struct stat st;
    ASSERT_EQ(::stat((dir / "out/BSTAX001.SGD").c_str(), &st), 0);
    // 0200 is the owner's write bit. The old file was set to 0444, so finding the bit shows that a
    // new file took its place and did not inherit the old mode.
    EXPECT_EQ(st.st_mode & 0200, 0200u) << "the new file is writable";
}

}  // namespace
}  // namespace varnex::test
