/*
 * Loads entries of a data file through the records of its index table and compares the outcome
 * with what is expected. A test usually fills a DataFileWriter and passes it to use(), which
 * writes both files and points the shared tables at the index bytes; load() then takes a record
 * number, so the table must be set first. The outcome is 2 for a built sprite set, 1 for an SG
 * image, 0 for bytes handed back as stored and -1 for a failure with its diagnostic line.
 */
#include "containers/data_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/heap.h"
#include "decoders/sprite_set.h"
#include "diagnostics/messages.h"
#include "support/checks.h"
#include "support/formats.h"
#include "support/scratch.h"

namespace varnex::test {
namespace {

using namespace std::string_literals;

const std::vector<Frame> kFrames = {frame(10, 5, 2, 70, 301), frame(80, 1, 9), frame(3, 3, 2, 1, 0)};

Bytes planes() {
    Bytes out(256);
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>('a' + (i / 16) % 5);
    return out;
}
Bytes framed() { return sprite_entry('N', kFrames, planes()); }
// A valid list whose set is not larger than the entry.
Bytes framed_but_small() { return sprite_entry('N', {frame(4, 4, 1)}, {1, 2, 3, 4}) + Bytes(60, 0); }

class DataEntry : public ::testing::Test {
protected:
    void SetUp() override { tables.palette = palette.data(); }

    // One load, with the checks that hold on every outcome.
    Loaded load(const std::string& path, int32_t index) {
        return load_checked(
            heap, [this](const Reading& io, const std::string& p, int32_t i) {
                return load_data_entry(io, tables, p, i);
            },
            path, index);
    }

    // Writes the pair and points the index table at its records.
    void use(const DataFileWriter& files) {
        // The bytes go into a member before their address is taken, as the writer may be gone
        // before the tables are. A further call replaces the bytes and may move them, so the
        // pointer is taken afresh each time.
        index = files.index_bytes();
        files.write(dir / "GAME.DAT", dir / "GAME.IDX");
        tables.index_table = index.data();
    }

    const Bytes palette = palette_block(5);
    Heap heap;
    ScratchDir dir;
    Bytes index;
    DataFileTables tables;
};

// A field ends at its first space or zero byte, or at its full width when it has neither. So "S G"
// reads as ".S", " TITLE" as an empty name, and an empty extension brings no dot.
TEST_F(DataEntry, NamesEntriesByTheirFieldsUpToASpaceOrZeroByte) {
    struct Row {
        std::string name_field;
        std::string ext_field;
        std::string name;
        std::string extension;
    };
    // The s suffix keeps what follows an embedded zero byte; without it "AB\0CD" would already
    // stop at "AB". Letter case and bytes above 0x7F come through unchanged.
    const Row rows[] = {
        {"TITLE                ", "SGN", "TITLE", ".SGN"},
        {"TITLE", "SG ", "TITLE", ".SG"},
        {"TITLE", "   ", "TITLE", ""},
        {" TITLE", "S G", "", ".S"},
        {"ABCDEFGHIJKLMNOPQRSTU", "DAT", "ABCDEFGHIJKLMNOPQRSTU", ".DAT"},
        {"AB\0CD"s, "S\0N"s, "AB", ".S"},
        {"\0AB"s, "\0SG"s, "", ""},
        {"title", "sgn", "title", ".sgn"},
        {"\x83\x5e\x83\x43\x83\x67\x83\x8b", "\x8a\xbf", "\x83\x5e\x83\x43\x83\x67\x83\x8b", ".\x8a\xbf"},
        {"NAME AFTER", "A B", "NAME", ".A"},
    };
    DataFileWriter files;
    for (const Row& r : rows) files.add_raw(r.name_field, r.ext_field, 0, 1);
    use(files);
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        // Starting from "old" shows that both strings are overwritten, even where the result is
        // empty.
        std::string name = "old", extension = "old";
        index_entry_name(tables.index_table, static_cast<int32_t>(i), name, extension);
        EXPECT_EQ(name, rows[i].name);
        EXPECT_EQ(extension, rows[i].extension);
    }
}

// The extension picks the path, whatever its letter case: a list is built under SGN, yet handed
// back as stored under DAT, SG or no extension. An SGN entry without a list still gets the SG
// image test, and a declined build gives the stored bytes with result 0. An SG image must be
// longer than 36 bytes to count as one.
TEST_F(DataEntry, BuildsOnlySgnListsAndTestsEverythingElseForAnSgImage) {
    struct Row {
        const char* what;
        std::string name;
        std::string ext;
        Bytes data;
        int result;
        Bytes out;
    };
    const Bytes kt2 = expected_kt2('N', kFrames, &palette, planes());
    const Row rows[] = {
        {"SGN list built", "SPR", "SGN", framed(), 2, kt2},
        {"sgn list built", "spr", "sgn", framed(), 2, kt2},
        {"Sgn list built", "Spr", "Sgn", framed(), 2, kt2},
        {"SGN list, build declined", "SPR", "SGN", framed_but_small(), 0, framed_but_small()},
        {"SGN holding an SG image", "PIC", "SGN", sg_image(40, 100, 50), 1, sg_image(40, 100, 50)},
        {"SGN holding no list", "PIC", "SGN", Bytes(40, 0), 0, Bytes(40, 0)},
        {"DAT holding a list", "SPR", "DAT", framed(), 0, framed()},
        {"SG holding a list", "SPR", "SG", framed(), 0, framed()},
        {"no extension, a list", "SPR", "", framed(), 0, framed()},
        {"SG image of 36 bytes", "PIC", "SGD", sg_image(40, 100, 36), 0, sg_image(40, 100, 36)},
        {"SG image of 37 bytes", "PIC", "SGD", sg_image(40, 100, 37), 1, sg_image(40, 100, 37)},
        {"plain data", "TEXT", "TXT", plain_data(300), 0, plain_data(300)},
        // Last in the file: a record's worth of bytes is not there to scan.
        {"SGN of 4 bytes at the end", "END", "SGN", {0, 0, 10, 20}, 0, {0, 0, 10, 20}},
    };
    DataFileWriter files;
    for (const Row& r : rows) files.add(r.name, r.ext, r.data);
    use(files);
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].what);
        const Loaded got = load(dir / "GAME.DAT", static_cast<int32_t>(i));
        EXPECT_EQ(got.result, rows[i].result);
        EXPECT_EQ(got.size, static_cast<int32_t>(rows[i].out.size()));
        EXPECT_EQ(got.data, rows[i].out);
        EXPECT_EQ(got.err, "");
    }
}

TEST_F(DataEntry, DecodesOffsetAndSizeAsSignedLittleEndian32BitFields) {
    Bytes dat(0x10000 + 0x102);
    for (size_t i = 0; i < dat.size(); ++i) dat[i] = static_cast<uint8_t>(i * 13 + i / 256);
    dat[4096] = 0;  // no SG header, no list
    dat[0x10000] = 0;
    write_file(dir / "GAME.DAT", dat);
    // The records are spelled out byte by byte, so the reader is not merely checked against the
    // writer. After 21 bytes of name and 3 of extension come offset and size, low byte first. For
    // TITLE, 0, 16, 0, 0 is 16 * 256 = 4096 and 32, 3, 0, 0 is 32 + 3 * 256 = 800. FAR starts at
    // 65536, and the offset of BEFORE is -16.
    const Bytes table = bytes_of("TITLE                DAT") + Bytes{0, 16, 0, 0, 32, 3, 0, 0} +
                        bytes_of("FAR                  DAT") + Bytes{0, 0, 1, 0, 2, 1, 0, 0} +
                        bytes_of("BEFORE               DAT") + Bytes{0xF0, 0xFF, 0xFF, 0xFF, 4, 0, 0, 0};
    tables.index_table = table.data();

    const Loaded title = load(dir / "GAME.DAT", 0);
    EXPECT_EQ(title.result, 0);
    EXPECT_EQ(title.size, 800);
    EXPECT_EQ(title.data, Bytes(dat.begin() + 4096, dat.begin() + 4096 + 800));

    const Loaded far = load(dir / "GAME.DAT", 1);
    EXPECT_EQ(far.size, 0x102);
    EXPECT_EQ(far.data, Bytes(dat.begin() + 0x10000, dat.end()));

    const Loaded before = load(dir / "GAME.DAT", 2);
    // The offset of -16 is refused at the seek. Read as unsigned, it would name a place far past
    // the end, which gives block_read_failed instead.
    EXPECT_EQ(before.result, -1);
    EXPECT_EQ(before.err, diagnostic(msg::seek_failed));
}

TEST_F(DataEntry, FailsOnceWithTheLineOfWhatFailed) {
    struct Row {
        const char* what;
        std::string ext;
        Bytes data;
        int32_t offset;       // -1: where the data was placed
        int32_t stored_size;  // -1: the data's size
        std::string err;
    };
    const Bytes list = frame_list('N', {frame(4, 4, 0)});
    const Row rows[] = {
        {"stored size 0", "DAT", plain_data(10), -1, 0, diagnostic(msg::alloc_failed)},
        {"stored size 0 under SGN", "SGN", plain_data(10), -1, 0, diagnostic(msg::alloc_failed)},
        {"data past the end", "DAT", plain_data(10), -1, 11, diagnostic(msg::block_read_failed)},
        {"offset past the end", "DAT", plain_data(10), 5000, 10, diagnostic(msg::block_read_failed)},
        {"offset past the end under SGN", "SGN", plain_data(10), 5000, 10, diagnostic(msg::block_read_failed)},
        {"plane stream without end marker", "SGN", list + PlaneWriter().literals(planes()).unterminated(), -1, -1,
         diagnostic(msg::data_read_failed)},
        {"plane reference before the block", "SGN", list + PlaneWriter().raw_reference(0x0001, {}).finish(), -1, -1,
         diagnostic(msg::data_read_failed)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        DataFileWriter files;
        // The data goes in without a record, so that add_raw can state an offset or size that does
        // not match it. With 10 bytes stored and 11 stated, the read ends one byte short.
        const int32_t at = files.append_data(r.data);
        files.add_raw("ENTRY", r.ext, r.offset < 0 ? at : r.offset,
                      r.stored_size < 0 ? static_cast<int32_t>(r.data.size()) : r.stored_size);
        use(files);
        const Loaded got = load(dir / "GAME.DAT", 0);
        EXPECT_EQ(got.result, -1);
        EXPECT_EQ(got.err, r.err);
    }
}

TEST_F(DataEntry, FailsWhenTheDataFileCannotBeOpenedOrRead) {
    DataFileWriter files;
    files.add("ENTRY", "SGN", framed());
    use(files);
    const std::string missing = dir / "MISSING.DAT";
    const Loaded absent = load(missing, 0);
    EXPECT_EQ(absent.result, -1);
    EXPECT_EQ(absent.err, diagnostic(msg::open_failed, missing));

    // A directory opens as a stream, but reading it is a real read error.
    std::filesystem::create_directory(dir / "DIR.DAT");
    const Loaded unreadable = load(dir / "DIR.DAT", 0);
    EXPECT_EQ(unreadable.result, -1);
    EXPECT_EQ(unreadable.err, diagnostic(msg::data_read_failed));
}

TEST_F(DataEntry, ReportsASetThatOutgrowsTheHeap) {
    DataFileWriter files;
    files.add("ENTRY", "SGN", framed());
    use(files);
    // The same entry builds under the default budget above, so the smaller budget is what makes it
    // fail here.
    heap.budget = 30000 + 200;
    const Loaded got = load(dir / "GAME.DAT", 0);
    EXPECT_EQ(got.result, -1);
    EXPECT_EQ(got.err, diagnostic(msg::expand_capacity));
}

TEST_F(DataEntry, UsesEveryRecordOfALargeTable) {
    // Record 2099 lies past 64 KiB of table; a 16-bit place would find record 51.
    DataFileWriter files;
    // Each entry carries its own number after a zero byte, low byte first: 2099 is 0x833, so its
    // data is 0, 51, 8. A record takes 32 bytes, which puts record 2099 at 67168; cut to 16 bits
    // that is 1632, or 51 * 32.
    for (int i = 0; i < 2100; ++i)
        files.add("E" + std::to_string(i), "BIN", {0, static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8)});
    use(files);
    std::string name, extension;
    index_entry_name(tables.index_table, 2099, name, extension);
    EXPECT_EQ(name, "E2099");
    EXPECT_EQ(extension, ".BIN");
    const Loaded got = load(dir / "GAME.DAT", 2099);
    EXPECT_EQ(got.result, 0);
    EXPECT_EQ(got.data, (Bytes{0, 2099 & 0xFF, 2099 >> 8}));
}

TEST_F(DataEntry, SurvivesEveryTruncationOfTheDataFile) {
    struct Entry {
        std::string ext;
        Bytes data;
    };
    const Entry entries[] = {
        {"DAT", plain_data(40)},   {"SGN", framed()},         {"SGD", sg_image(40, 10, 60)},
        {"SGN", framed_but_small()}, {"DAT", framed()},        {"SGN", {0, 0, 10, 20}},
    };
    DataFileWriter files;
    // ends[i] is the length of the data right after entry i, so a file cut to length bytes still
    // holds entry i whole when ends[i] <= length.
    std::vector<size_t> ends;
    for (const Entry& e : entries) {
        files.add("ENTRY", e.ext, e.data);
        ends.push_back(files.data_bytes().size());
    }
    use(files);
    std::vector<Loaded> whole;
    for (size_t i = 0; i < std::size(entries); ++i) whole.push_back(load(dir / "GAME.DAT", static_cast<int32_t>(i)));
    ASSERT_EQ(whole[1].result, 2);

    heap.budget = 1 << 20;  // keeps the builder's blocks small
    const Bytes full = files.data_bytes();
    for (size_t length = 0; length < full.size(); ++length) {
        SCOPED_TRACE(testing::Message() << "length " << length);
        // The index table stays as it was, so its records go on stating offsets and sizes that the
        // cut file may no longer hold.
        write_file(dir / "GAME.DAT", Bytes(full.begin(), full.begin() + static_cast<long>(length)));
        for (size_t i = 0; i < std::size(entries); ++i) {
            SCOPED_TRACE(testing::Message() << "record " << i);
            expect_whole_or_read_failure(load(dir / "GAME.DAT", static_cast<int32_t>(i)), whole[i], ends[i] <= length);
            // Stops at the first failure, or one fault could be reported again for length after
            // length.
            if (testing::Test::HasFailure()) return;
        }
    }
}

}  // namespace
}  // namespace varnex::test
