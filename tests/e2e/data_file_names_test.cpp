// Output names in data-file mode come straight from the index records: their
// bytes, their case, and the names the writer must refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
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
using Tree = std::vector<std::string>;

std::string unsafe_line(const std::string& shown) {
    std::string text = msg::unsafe_name.sjis;
    text.replace(text.find("%s"), 2, shown);
    return "varnex: " + text + "\n";
}

TEST(DataFileNames, OutputNameIsTheFieldTextUpToItsEnd) {
    struct Case {
        std::string name_field, ext_field;
        std::string file;   // the name on disk
        std::string shown;  // the name in the progress line
    };
    const std::vector<Case> cases = {
        {"NAME WITH SPACE", "BIN", "NAME.BIN", "NAME.BIN"},
        {"MiXeD", "TxT", "MiXeD.TxT", "MiXeD.TxT"},
        {"NAME", "TX", "NAME.TX", "NAME.TX"},
        {"NAME", "", "NAME", "NAME"},
        // No space in the field: all 21 bytes, however long the name gets.
        {"ABCDEFGHIJKLMNOPQRSTU", "BIN", "ABCDEFGHIJKLMNOPQRSTU.BIN", "ABCDEFGHIJKLMNOPQRSTU.BIN"},
        {std::string("AB\0CDEFG", 8), "BIN", "AB.BIN", "AB.BIN"},
        {"NAME", std::string("T\0X", 3), "NAME.T", "NAME.T"},
        // 0x5C as the second byte of a double-byte character is no separator.
        {"\x95\x5C", "TXT", "\x95\x5C.TXT", "\x95\x5C.TXT"},
        {"\x95\x5C\x95\x5C", "\x95\x5C", "\x95\x5C\x95\x5C.\x95\x5C", "\x95\x5C\x95\x5C.\x95\x5C"},
        // Control bytes go to the file name as they are, never to the terminal.
        {"A\x01" "B", "T\x7F", "A\x01" "B.T\x7F", "A?B.T?"},
        {"\x1b[2J", "BIN", "\x1b[2J.BIN", "?[2J.BIN"},
        // A byte 0x80-0x9F that begins no double-byte character is C1 (0x9B
        // is CSI on an 8-bit terminal); with its trail byte it is a character.
        {"\x9b" "31m", "TXT", "\x9b" "31m.TXT", "?31m.TXT"},
        {"\x83\x80\x90", "BIN", "\x83\x80\x90.BIN", "\x83\x80?.BIN"},
    };
    const Bytes data = plain_data(60);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        ScratchDir dir;
        DataFileWriter w;
        w.add("PAL", "PAL", palette_block());
        w.add(c.name_field, c.ext_field, data);
        w.write(dir / "MAIN.DAT", dir / "MAIN.IDX");

        const RunResult r = run_varnex({"MAIN.DAT"}, dir.path());
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, line("PAL.PAL", 8194) + line(c.shown, 60));
        EXPECT_EQ(r.err, "");
        Tree expected = {"MAIN.DAT", "MAIN.IDX", "PAL.PAL", c.file};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(dir.tree(), expected);
        if (fs::exists(dir / c.file)) {
            EXPECT_EQ(read_file(dir / c.file), data);
        }
    }
}

TEST(DataFileNames, NameThatWouldLeaveTheOutputDirectoryIsRefused) {
    struct Case {
        std::string name_field, ext_field;
        std::string shown;
        std::string victim;  // a file the name would reach, "" for none
    };
    const std::vector<Case> cases = {
        {"sub/VICTIM", "", "sub/VICTIM", "sub/VICTIM"},
        {"sub\\VICTIM", "", "sub\\VICTIM", "sub/VICTIM"},
        {"..", "", "..", ""},
        {".", "", ".", ""},
        {"", "", "", ""},
        {"C:VICTIM", "", "C:VICTIM", "VICTIM"},
        {"VICTIM", ":X", "VICTIM.:X", ""},
        {"sub/\x01", "", "sub/?", ""},
        {"sub/\x9b", "", "sub/?", ""},
    };
    const Bytes victim_bytes = bytes_of("keep me");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        ScratchDir dir;
        fs::create_directory(dir / "sub");
        if (!c.victim.empty()) write_file(dir / c.victim, victim_bytes);
        // The refused record comes before the palette: nothing may be written.
        DataFileWriter w;
        w.add(c.name_field, c.ext_field, plain_data(50));
        w.add("PAL", "PAL", palette_block());
        w.write(dir / "MAIN.DAT", dir / "MAIN.IDX");
        const Tree before = dir.tree();

        const RunResult r = run_varnex({"MAIN.DAT"}, dir.path());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, line(c.shown, 50));
        EXPECT_EQ(r.err, unsafe_line(c.shown));
        EXPECT_EQ(dir.tree(), before);
        if (!c.victim.empty()) {
            EXPECT_EQ(read_file(dir / c.victim), victim_bytes);
        }
    }
}

TEST(DataFileNames, EveryRecordOfALargeTableIsConverted) {
    // The palette is the last record, so the search too has to go past 2048.
    constexpr int kRecords = 2100;
    constexpr int kEntries = kRecords - 1;
    ScratchDir dir;
    DataFileWriter w;
    std::vector<Bytes> data(kEntries);
    std::vector<std::string> names(kEntries);
    std::string out;
    Tree expected = {"MAIN.DAT", "MAIN.IDX", "PALETTE.pal"};
    for (int i = 0; i < kEntries; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "e%04d", i);
        const auto k = static_cast<size_t>(i);
        names[k] = std::string(name) + ".Bin";
        data[k] = plain_data(static_cast<size_t>(10 + i % 13), static_cast<uint8_t>(i));
        data[k][1] = static_cast<uint8_t>(i >> 8);
        data[k][2] = static_cast<uint8_t>(i);
        w.add(name, "Bin", data[k]);
        out += line(names[k], 10 + i % 13);
        expected.push_back(names[k]);
    }
    const Bytes palette = palette_block(8);
    w.add("PALETTE", "pal", palette);
    out += line("PALETTE.pal", 8194);
    w.write(dir / "MAIN.DAT", dir / "MAIN.IDX");

    const RunResult r = run_varnex({"MAIN.DAT"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, out);
    EXPECT_EQ(r.err, "");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dir.tree(), expected);
    for (size_t k = 0; k < names.size(); ++k) {
        ASSERT_TRUE(fs::exists(dir / names[k])) << names[k];
        EXPECT_EQ(read_file(dir / names[k]), data[k]) << names[k];
    }
    EXPECT_EQ(read_file(dir / "PALETTE.pal"), palette);
}

}  // namespace
}  // namespace varnex::test
