// Data-file mode run end to end: a .DAT file and its .IDX index table built
// in a scratch directory, converted by the real binary.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "diagnostics/messages.h"
#include "support/formats.h"
#include "support/progress_lines.h"
#include "support/scratch.h"

namespace varnex::test {
namespace {

namespace fs = std::filesystem;

// Expected lines are built from the message table instead of being spelled out, so the tests
// follow its wording. The stream still matters: the lines made here carry the "varnex: " prefix
// and are compared with standard error, while those from out_line have no prefix and are compared
// with standard output.
std::string err_line(const Message& m) { return std::string("varnex: ") + m.sjis + "\n"; }

// The line of a message whose one conversion is %s.
std::string err_line(const Message& m, const std::string& arg) {
    // Works on a copy of the message, since the table text must stay as it is for the next test.
    std::string text = m.sjis;
    // The message must contain %s: without it find returns npos and replace throws
    // std::out_of_range, which fails the test.
    text.replace(text.find("%s"), 2, arg);
    return "varnex: " + text + "\n";
}

std::string out_line(const Message& m) { return std::string(m.sjis) + "\n"; }

// The system's text comes from strerror, so the expectation follows the C library's wording. The
// path has to be given as the program shows it, backslashes and upper-casing included.
std::string enoent(const std::string& path) { return "varnex: " + path + ": " + std::strerror(ENOENT) + "\n"; }

using Tree = std::vector<std::string>;

// A kind N frame list with its plane stream: two frames on palettes 5 and 9.
const std::vector<Frame> kFrames = {{2, 3, 5, 10, 7, {}}, {1, 2, 9, 0, 300, {}}};

// Every eighth byte is its own index and the seven between are 0x33: byte 8 is 8, bytes 9 to 15
// are 0x33, byte 16 is 16. The stream thus mixes runs with values that change.
Bytes plane_bytes() {
    Bytes plane;
    for (int i = 0; i < 64; ++i) plane.push_back(static_cast<uint8_t>(i % 8 == 0 ? i : 0x33));
    return plane;
}

// Must use the same frames and plane bytes as built_sprite. The two are the input and the expected
// output of one conversion, and a change to one alone breaks the comparison.
Bytes stored_sprite() { return sprite_entry('N', kFrames, plane_bytes()); }

// The palette is a parameter because the built file depends on it, which lets a test tell from the
// bytes which palette a run picked.
Bytes built_sprite(const Bytes& palette) { return expected_kt2('N', kFrames, &palette, plane_bytes()); }

// ---- command line -----------------------------------------------------------

TEST(DataFileCommandLine, ThreeWordsWriteIntoTheOutputDirectory) {
    struct Case {
        std::vector<std::string> args;
        std::string prefix;  // where the files land, relative to the scratch root
    };
    const std::vector<Case> cases = {
        {{"MAIN.DAT"}, ""},
        {{"MAIN.DAT", "out"}, "out/"},  // upper-cased to OUT\, found as out
    };
    const Bytes palette = palette_block(3);
    const Bytes text = plain_data(100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.size());
        ScratchDir dir;
        // Created in both cases, so the one-word case also shows that an existing out/ stays empty
        // when it is not named.
        fs::create_directory(dir / "out");
        DataFileWriter w;
        w.add("PAL", "PAL", palette);
        w.add("TEXT", "TXT", text);
        w.write(dir / "MAIN.DAT", dir / "MAIN.IDX");

        const RunResult r = run_varnex(c.args, dir.path());
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, line("PAL.PAL", 8194) + line("TEXT.TXT", 100));
        EXPECT_EQ(r.err, "");
        Tree expected = {"MAIN.DAT", "MAIN.IDX", "out/", c.prefix + "PAL.PAL", c.prefix + "TEXT.TXT"};
        // The comparison needs the same order as tree(), and the prefix moves the names:
        // upper-case letters sort before lower-case ones, so PAL.PAL comes before out/, but
        // out/PAL.PAL after it.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(dir.tree(), expected);
        EXPECT_EQ(read_file(dir / (c.prefix + "PAL.PAL")), palette);
        EXPECT_EQ(read_file(dir / (c.prefix + "TEXT.TXT")), text);
    }
}

// The data file and its table are valid, so a run that went on would leave PAL.PAL behind. The
// unchanged tree and the single message show that it stopped at the argument.
TEST(DataFileCommandLine, BadDriveLetterStopsBeforeAnythingIsRead) {
    ScratchDir dir;
    DataFileWriter w;
    w.add("PAL", "PAL", palette_block());
    w.write(dir / "MAIN.DAT", dir / "MAIN.IDX");
    const RunResult r = run_varnex({"MAIN.DAT", "1:"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, out_line(msg::bad_drive));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir.tree(), (Tree{"MAIN.DAT", "MAIN.IDX"}));
}

// ---- where the index table is found ----------------------------------------

TEST(DataFileIndexPath, FoundBesideTheDataFileInAnyCase) {
    struct Case {
        std::string subdir;  // created below the scratch root, "" for none
        std::string dat;     // the data file on disk
        std::string idx;     // the index table on disk
        std::string arg;     // the first argument
    };
    // Used twice with a separator this makes a directory part of 141 characters, while a single
    // component stays at 70, which ordinary file systems accept.
    const std::string deep(70, 'd');
    // The table is looked for next to the data file, whichever separator the argument uses, and
    // its name is matched without regard to case in both base name and extension.
    const std::vector<Case> cases = {
        {"", "MAIN.DAT", "main.idx", "MAIN.DAT"},
        {"", "MAIN.DAT", "MAIN.idx", "MAIN.DAT"},
        {"", "MAIN.DAT", "Main.IDX", "MAIN.DAT"},
        {"", "main.dat", "main.idx", "main.dat"},
        {"", "LONGNAME12.DAT", "LONGNAME.IDX", "LONGNAME12.DAT"},  // base name cut to 8
        {"sub", "sub/MAIN.DAT", "sub/MAIN.IDX", "sub\\MAIN.DAT"},
        {"画像", "画像/MAIN.DAT", "画像/MAIN.IDX", "画像/MAIN.DAT"},
        // A directory part far beyond what a DOS path could hold.
        {deep + "/" + deep, deep + "/" + deep + "/MAIN.DAT", deep + "/" + deep + "/main.idx",
         deep + "\\" + deep + "\\MAIN.DAT"},
    };
    const Bytes palette = palette_block(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg + " / " + c.idx);
        ScratchDir dir;
        if (!c.subdir.empty()) fs::create_directories(dir / c.subdir);
        DataFileWriter w;
        w.add("PAL", "PAL", palette);
        w.write(dir / c.dat, dir / c.idx);

        const RunResult r = run_varnex({c.arg}, dir.path());
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, line("PAL.PAL", 8194));
        EXPECT_EQ(r.err, "");
        // The output belongs in the current directory even when the data file lies in a
        // subdirectory. The assertion ends the test before a missing file is read.
        ASSERT_TRUE(fs::exists(dir / "PAL.PAL"));
        EXPECT_EQ(read_file(dir / "PAL.PAL"), palette);
    }
}

// ---- index tables that cannot be used --------------------------------------

TEST(DataFileIndexTable, MissingTableShowsItsPathThenTheDriverLine) {
    struct Case {
        std::string arg;
        std::string shown;
    };
    // The path shown is the argument with its extension replaced by an upper-case IDX. The base
    // name keeps its case and the backslash stays: main.dat gives main.IDX.
    const std::vector<Case> cases = {
        {"MAIN.DAT", "MAIN.IDX"},
        {"main.dat", "main.IDX"},
        {"sub\\MAIN.DAT", "sub\\MAIN.IDX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        ScratchDir dir;
        fs::create_directory(dir / "sub");
        // The data file exists in both places, so the index table is the one thing missing in each
        // case.
        write_file(dir / "MAIN.DAT", palette_block());
        write_file(dir / "sub/MAIN.DAT", palette_block());
        const Tree before = dir.tree();

        const RunResult r = run_varnex({c.arg}, dir.path());
        EXPECT_EQ(r.status, 1);
        // Two lines on two streams: the path with the system's text goes to standard error, the
        // driver's line to standard output.
        EXPECT_EQ(r.err, enoent(c.shown));
        EXPECT_EQ(r.out, out_line(msg::index_unreadable));
        EXPECT_EQ(dir.tree(), before);
    }
}

// A table of 0 bytes ends as a failed allocation. A single byte is already enough to load, and
// then the palette search fails instead, as the next test shows.
TEST(DataFileIndexTable, EmptyTableCannotBeLoaded) {
    ScratchDir dir;
    write_file(dir / "MAIN.DAT", palette_block());
    write_file(dir / "MAIN.IDX", {});
    const RunResult r = run_varnex({"MAIN.DAT"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, err_line(msg::alloc_failed));
    EXPECT_EQ(r.out, out_line(msg::index_unreadable));
    EXPECT_EQ(dir.tree(), (Tree{"MAIN.DAT", "MAIN.IDX"}));
}

// The table is cut from a valid one and the data file is left whole. Without one complete record
// the search has no entry to look at, so the run ends with the palette message and not with a load
// error.
TEST(DataFileIndexTable, TableShorterThanARecordHasNoPalette) {
    for (const size_t length : {size_t{1}, size_t{31}}) {
        SCOPED_TRACE(length);
        ScratchDir dir;
        DataFileWriter w;
        w.add("PAL", "PAL", palette_block());
        Bytes idx = w.index_bytes();
        idx.resize(length);
        write_file(dir / "MAIN.DAT", w.data_bytes());
        write_file(dir / "MAIN.IDX", idx);

        const RunResult r = run_varnex({"MAIN.DAT"}, dir.path());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, out_line(msg::no_palette));
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(dir.tree(), (Tree{"MAIN.DAT", "MAIN.IDX"}));
    }
}

TEST(DataFileIndexTable, IncompleteLastRecordIsIgnored) {
    ScratchDir dir;
    DataFileWriter w;
    // The palette comes first, so the search succeeds whatever becomes of the cut record at the
    // end.
    w.add("PAL", "PAL", palette_block());
    w.add("TEXT", "TXT", plain_data(40));
    w.add("EXTRA", "TXT", plain_data(50));
    Bytes idx = w.index_bytes();
    idx.resize(idx.size() - 15);  // EXTRA keeps its name and extension, not its size
    // The bytes of EXTRA are still in the data file; its absence from the output is due to the
    // table alone.
    write_file(dir / "MAIN.DAT", w.data_bytes());
    write_file(dir / "MAIN.IDX", idx);

    const RunResult r = run_varnex({"MAIN.DAT"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, line("PAL.PAL", 8194) + line("TEXT.TXT", 40));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir.tree(), (Tree{"MAIN.DAT", "MAIN.IDX", "PAL.PAL", "TEXT.TXT"}));
}

// ---- palette search ---------------------------------------------------------

TEST(DataFilePalette, FirstStoredBlockOf8194BytesColoursTheSpriteSets) {
    ScratchDir dir;
    const Bytes image = sg_image(40, 100, 8194);
    const Bytes first = palette_block(1);
    const Bytes second = palette_block(2);
    // The same sprite is stored before and after the palettes, so EARLY and TITLE must come out
    // byte for byte equal.
    const Bytes sprite = stored_sprite();
    DataFileWriter w;
    w.add("EARLY", "SGN", sprite);  // built during the search, before any palette
    w.add("IMAGE", "PIC", image);   // 8194 bytes, but an SG image
    w.add("FIRST", "PAL", first);
    w.add("SECOND", "PAL", second);
    w.add("TITLE", "SGN", sprite);
    w.write(dir / "MAIN.DAT", dir / "MAIN.IDX");

    const RunResult r = run_varnex({"MAIN.DAT"}, dir.path());
    // Built with the first palette for both sprites: EARLY takes its colours from FIRST although
    // it stands ahead of it in the table. SECOND must hold different bytes, or the comparison
    // could not tell which one was used.
    const Bytes kt2 = built_sprite(first);
    const long stored = static_cast<long>(sprite.size());
    const long built = static_cast<long>(kt2.size());
    EXPECT_EQ(r.status, 0);
    // Lines follow the order of the table, not the order in which the search needed the entries. A
    // sprite set shows its stored and its built size.
    EXPECT_EQ(r.out, line("EARLY.KT2", stored, built) + line("IMAGE.SGD", 8194) + line("FIRST.PAL", 8194) +
                         line("SECOND.PAL", 8194) + line("TITLE.KT2", stored, built));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir.tree(), (Tree{"EARLY.KT2", "FIRST.PAL", "IMAGE.SGD", "MAIN.DAT", "MAIN.IDX", "SECOND.PAL",
                                "TITLE.KT2"}));
    EXPECT_EQ(read_file(dir / "EARLY.KT2"), kt2);
    EXPECT_EQ(read_file(dir / "TITLE.KT2"), kt2);
    EXPECT_EQ(read_file(dir / "IMAGE.SGD"), image);
    EXPECT_EQ(read_file(dir / "FIRST.PAL"), first);
    EXPECT_EQ(read_file(dir / "SECOND.PAL"), second);
}

// The sizes lie one byte to either side of 8194, and the entry of exactly that size is an image,
// which does not count as a stored block. The search comes before any output, so not even the
// first entry gets a line or a file.
TEST(DataFilePalette, NoStoredBlockOf8194BytesEndsTheRun) {
    ScratchDir dir;
    DataFileWriter w;
    w.add("SHORT", "PAL", plain_data(8193));
    w.add("LONG", "PAL", plain_data(8195));
    w.add("IMAGE", "PIC", sg_image(40, 100, 8194));
    w.write(dir / "MAIN.DAT", dir / "MAIN.IDX");

    const RunResult r = run_varnex({"MAIN.DAT"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, out_line(msg::no_palette));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir.tree(), (Tree{"MAIN.DAT", "MAIN.IDX"}));
}

// ---- what each entry becomes ------------------------------------------------

TEST(DataFileConversion, EachEntryIsWrittenAsItsContentAndExtensionAsk) {
    const Bytes palette = palette_block(5);
    const Bytes sprite = stored_sprite();
    const Bytes kt2 = built_sprite(palette);
    // Padded up to the built size: equal sizes keep the stored bytes.
    Bytes padded = sprite;
    // Padding works only if the built file is larger; otherwise resize would cut the sprite or
    // leave it unchanged, and the PAD case would test something else.
    ASSERT_LT(padded.size(), kt2.size());
    padded.resize(kt2.size(), 0xEE);
    const Bytes image = sg_image(40, 100, 640);
    const Bytes text = plain_data(120);

    struct Case {
        std::string name, ext;
        Bytes data;
        std::string file;
        Bytes written;
    };
    // A sprite set is built only under SGN, in any case; under DAT or SG it is kept as stored. An
    // image keeps its bytes but is renamed to SGD, whether it came as SGN, CG or IMG, and 37 bytes
    // is the smallest size here that is taken for one: at 36 the entry keeps its name. New
    // extensions are upper-case, while the base name keeps its case.
    const std::vector<Case> cases = {
        {"TITLE", "SGN", sprite, "TITLE.KT2", kt2},
        {"title", "sgn", sprite, "title.KT2", kt2},
        {"Title", "Sgn", sprite, "Title.KT2", kt2},
        {"BG", "SGN", image, "BG.SGD", image},
        {"BG", "CG", image, "BG.SGD", image},
        {"PAD", "SGN", padded, "PAD.SGN", padded},
        {"PLAIN", "SGN", text, "PLAIN.SGN", text},
        {"LIST", "DAT", sprite, "LIST.DAT", sprite},
        {"LIST", "SG", sprite, "LIST.SG", sprite},
        {"readme", "txt", text, "readme.txt", text},
        {"NOEXT", "", text, "NOEXT", text},
        {"SMALL", "IMG", sg_image(8, 8, 36), "SMALL.IMG", sg_image(8, 8, 36)},
        {"SMALL", "IMG", sg_image(8, 8, 37), "SMALL.SGD", sg_image(8, 8, 37)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + "." + c.ext);
        ScratchDir dir;
        DataFileWriter w;
        w.add("PAL", "PAL", palette);
        w.add(c.name, c.ext, c.data);
        w.write(dir / "MAIN.DAT", dir / "MAIN.IDX");

        const RunResult r = run_varnex({"MAIN.DAT"}, dir.path());
        const long stored = static_cast<long>(c.data.size());
        const long size = static_cast<long>(c.written.size());
        EXPECT_EQ(r.status, 0);
        // Two sizes are expected only where they differ. An image renamed to SGD has equal sizes
        // and so shows one.
        EXPECT_EQ(r.out, line("PAL.PAL", 8194) + (stored == size ? line(c.file, size) : line(c.file, stored, size)));
        EXPECT_EQ(r.err, "");
        Tree expected = {"MAIN.DAT", "MAIN.IDX", "PAL.PAL", c.file};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(dir.tree(), expected);
        // A plain check instead of an assertion, so that the remaining cases still run; a missing
        // file has already failed the tree comparison.
        if (fs::exists(dir / c.file)) {
            EXPECT_EQ(read_file(dir / c.file), c.written);
        }
    }
}

TEST(DataFileConversion, ShortLastEntryIsStoredData) {
    // The frame scan runs into the end of the file before a record decides.
    const Bytes tail_start = {0x01, 0x00, 0x02, 0x03, 0x00};
    for (const size_t size : {size_t{1}, size_t{4}, size_t{5}}) {
        SCOPED_TRACE(size);
        const Bytes tail(tail_start.begin(), tail_start.begin() + static_cast<long>(size));
        // SGN is the extension under which a sprite set would be built, BIN one that is kept as
        // stored; a tail this short must come out unchanged under both.
        for (const std::string ext : {"BIN", "SGN"}) {
            ScratchDir dir;
            DataFileWriter w;
            w.add("PAL", "PAL", palette_block());
            // Has to be added last, so that its bytes end the data file and the scan meets the end
            // there.
            w.add("TAIL", ext, tail);
            w.write(dir / "MAIN.DAT", dir / "MAIN.IDX");

            const RunResult r = run_varnex({"MAIN.DAT"}, dir.path());
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.out, line("PAL.PAL", 8194) + line("TAIL." + ext, static_cast<long>(size)));
            EXPECT_EQ(r.err, "");
            ASSERT_TRUE(fs::exists(dir / ("TAIL." + ext)));
            EXPECT_EQ(read_file(dir / ("TAIL." + ext)), tail);
        }
    }
}

// ---- failures ----------------------------------------------------------------

TEST(DataFileFailure, EntryFailingDuringTheSearchWritesNothing) {
    struct Case {
        std::string what;
        std::function<void(ScratchDir&)> make;
        std::string err;
    };
    // The palette comes after the failing record, so the search meets it first.
    const auto beyond_the_file = [](ScratchDir& dir) {
        DataFileWriter w;
        // Writes a table record without data behind it: offset 100000 lies far past the 8194 bytes
        // that the palette adds.
        w.add_raw("BAD", "BIN", 100000, 10);
        w.add("PAL", "PAL", palette_block());
        w.write(dir / "MAIN.DAT", dir / "MAIN.IDX");
    };
    const auto no_data_file = [](ScratchDir& dir) {
        DataFileWriter w;
        w.add("PAL", "PAL", palette_block());
        write_file(dir / "MAIN.IDX", w.index_bytes());
    };
    // A stream that opens but cannot be read: a real read error, not an end.
    const auto data_file_is_directory = [](ScratchDir& dir) {
        DataFileWriter w;
        w.add("PAL", "PAL", palette_block());
        fs::create_directory(dir / "MAIN.DAT");
        write_file(dir / "MAIN.IDX", w.index_bytes());
    };
    // The three faults differ in their message: a block that cannot be read, a file that cannot be
    // opened, and a read that fails on an open stream.
    const std::vector<Case> cases = {
        {"offset beyond the file", beyond_the_file, err_line(msg::block_read_failed)},
        {"missing data file", no_data_file, err_line(msg::open_failed, "MAIN.DAT")},
        {"read error", data_file_is_directory, err_line(msg::data_read_failed)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        c.make(dir);
        const Tree before = dir.tree();
        const RunResult r = run_varnex({"MAIN.DAT"}, dir.path());
        EXPECT_EQ(r.status, 1);
        // Standard output stays empty because the search fails before the first entry line is due.
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(dir.tree(), before);
    }
}

TEST(DataFileFailure, EntryFailingInTheLoopKeepsTheFilesBeforeIt) {
    struct Case {
        std::string what;
        std::function<void(DataFileWriter&)> add_bad;
        std::string err;
    };
    // A negative offset fails at the seek, whereas one past the end fails only at the read. The
    // records with too large a size rely on their data being last in the file: 10 bytes stored as
    // 20 would otherwise run on into the next entry.
    const std::vector<Case> cases = {
        {"offset beyond the file", [](DataFileWriter& w) { w.add_raw("BAD", "BIN", 1 << 20, 10); },
         err_line(msg::block_read_failed)},
        {"negative offset", [](DataFileWriter& w) { w.add_raw("BAD", "BIN", -1, 10); }, err_line(msg::seek_failed)},
        {"stored size 0",
         [](DataFileWriter& w) { w.add_raw("BAD", "BIN", w.append_data(plain_data(10)), 0); },
         err_line(msg::alloc_failed)},
        {"data past the end of the file",
         [](DataFileWriter& w) { w.add_raw("BAD", "BIN", w.append_data(plain_data(10)), 20); },
         err_line(msg::block_read_failed)},
        {"plane stream cut short",
         [](DataFileWriter& w) {
             const Bytes whole = stored_sprite();
             const Bytes cut(whole.begin(), whole.begin() + 16);
             // The record claims the full size while the file holds 16 bytes, so the stream ends
             // during the conversion.
             w.add_raw("BAD", "SGN", w.append_data(cut), static_cast<int32_t>(whole.size()));
         },
         err_line(msg::data_read_failed)},
    };
    const Bytes palette = palette_block(6);
    const Bytes good = plain_data(100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        DataFileWriter w;
        // The palette must precede the bad record: the search then ends here, and the fault is
        // first met in the conversion loop, after PAL and GOOD have been written.
        w.add("PAL", "PAL", palette);
        w.add("GOOD", "BIN", good);
        // Appended before the bad entry's data, which therefore stays at the end of the file,
        // although LATER follows BAD in the table. Swapping these steps would give the short
        // entries more bytes to read.
        const int32_t later = w.append_data(plain_data(30));
        c.add_bad(w);
        // A sound entry behind the bad one: its missing line and file show that the run stops at
        // the failure and does not skip over it.
        w.add_raw("LATER", "BIN", later, 30);
        w.write(dir / "MAIN.DAT", dir / "MAIN.IDX");

        const RunResult r = run_varnex({"MAIN.DAT"}, dir.path());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, line("PAL.PAL", 8194) + line("GOOD.BIN", 100));
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(dir.tree(), (Tree{"GOOD.BIN", "MAIN.DAT", "MAIN.IDX", "PAL.PAL"}));
        EXPECT_EQ(read_file(dir / "PAL.PAL"), palette);
        EXPECT_EQ(read_file(dir / "GOOD.BIN"), good);
    }
}

TEST(DataFileFailure, MissingOutputDirectoryStopsAtTheFirstFile) {
    ScratchDir dir;
    DataFileWriter w;
    w.add("PAL", "PAL", palette_block());
    w.add("TEXT", "TXT", plain_data(10));
    w.write(dir / "MAIN.DAT", dir / "MAIN.IDX");

    const RunResult r = run_varnex({"MAIN.DAT", "nout"}, dir.path());
    EXPECT_EQ(r.status, 1);
    // The entry line is printed before the file is written, so PAL.PAL is listed although its
    // write fails. TEXT is not reached.
    EXPECT_EQ(r.out, line("PAL.PAL", 8194));
    // The path is shown in its upper-cased form with a backslash, so nout appears as NOUT.
    EXPECT_EQ(r.err, enoent("NOUT\\PAL.PAL"));
    EXPECT_EQ(dir.tree(), (Tree{"MAIN.DAT", "MAIN.IDX"}));
}

}  // namespace
}  // namespace varnex::test
