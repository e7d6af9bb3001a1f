/*
 * Builds small archives in a scratch directory, loads single entries from them and checks the
 * result code, size, bytes and error line. Result 0 stands for plain data, stored or expanded, 1
 * for bytes that are an SG image, 2 for a sprite set built from a frame list, and -1 for no data.
 * The helpers at the top make the entry contents, a writer lays them out behind a directory of
 * 8-byte records, and the fixture's load() runs the loader on one record. The loader takes its
 * settings from the fixture's tables, so the directory size, and the shared directory where one is
 * used, must be set before load() is called. Later tests damage, shorten or starve the same kinds
 * of entry to see which error is reported.
 */
#include "containers/archive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/heap.h"
#include "decoders/sprite_set.h"
#include "diagnostics/messages.h"
#include "platform/input_files.h"
#include "support/checks.h"
#include "support/formats.h"
#include "support/scratch.h"

namespace varnex::test {
namespace {

// Bytes with long repeats, so that a type F stream of them is shorter.
Bytes repetitive(size_t size) {
    // Each letter fills 16 bytes and the pattern starts again after five letters: bytes 0 to 15
    // are 'a', 64 to 79 are 'e', and byte 80 is 'a' again.
    Bytes out(size);
    for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>('a' + (i / 16) % 5);
    return out;
}

// Stored bytes that begin with an SG image header and are at the same time a
// type F stream: the flag word "SG" announces the literal 40 and then the end
// marker 16 0 0, so the expansion (1 byte) is declined.
Bytes sg_type_f_stream(size_t size) {
    // The first six bytes are the whole stream. The filler after the end marker leaves the
    // expansion at 1 byte and only raises the stored size, which decides whether the stored bytes
    // count as an image. A size below 6 would cut off the end marker.
    Bytes out{'S', 'G', 40, 16, 0, 0};
    out.resize(size, 0x22);
    return out;
}

// The first and third frames are equal on purpose, so a list with a repeated frame is covered
// along with frames of different sizes.
const std::vector<Frame> kFramesE = {frame(10, 20, 7), frame(8, 4, 3), frame(10, 20, 7)};
// x 70 + width 10 is the widest a placed frame may be; y 301 uses the top bit of the first prefix byte.
const std::vector<Frame> kFramesN = {frame(10, 5, 2, 70, 301), frame(80, 1, 9)};

// The 256 plane bytes are shared by the framed entries and by the sets expected from them, so both
// sides of a comparison must use this function.
Bytes planes() { return repetitive(256); }
Bytes framed(uint8_t kind, const std::vector<Frame>& frames) { return sprite_entry(kind, frames, planes()); }

// A valid list whose set is not larger than the entry: padding after the
// plane stream belongs to the entry.
Bytes framed_but_small(uint8_t kind) {
    // Only 4 plane bytes come out of the stream, while the 60 zeros count toward the entry's size.
    // That makes the built set no gain over the stored bytes, and the loader is expected to hand
    // out the entry unchanged, padding included.
    return sprite_entry(kind, {frame(4, 4, 1)}, {1, 2, 3, 4}) + Bytes(60, 0);
}

// The tables are handed over anew at each load, so a test may change them, or the heap's budget,
// between two loads.
class ArchiveEntry : public ::testing::Test {
protected:
    // The tables hold a bare pointer into the fixture's palette. The palette is a const member, so
    // its bytes stay in place for the whole test.
    void SetUp() override { tables.palette = palette.data(); }

    // One load, with the checks that hold on every outcome.
    Loaded load(const std::string& path, int32_t index) {
        return load_checked(
            heap, [this](const Reading& io, const std::string& p, int32_t i) {
                // The reading context comes from load_checked, while the tables are read through
                // the fixture at the time of the call.
                return load_archive_entry(io, tables, p, i);
            },
            path, index);
    }

    const Bytes palette = palette_block(3);
    Heap heap;
    ScratchDir dir;
    ArchiveTables tables;
};

// Runs a test once for each directory size. Tests on the plain fixture have to set dir_bytes
// themselves.
class ArchiveEntryBothDirectories : public ArchiveEntry, public ::testing::WithParamInterface<int16_t> {
protected:
    // The base SetUp has to be called by hand, since this override replaces it; without the call
    // the tables would have no palette for the sets built from frame lists.
    void SetUp() override {
        ArchiveEntry::SetUp();
        tables.dir_bytes = GetParam();
    }
};

// A converted form is handed out only if it pays: an expansion must be larger than the stored
// bytes or be an SG image, and a set must be larger than its entry. Otherwise the stored bytes
// come back, and they too are checked for an SG header.
TEST_P(ArchiveEntryBothDirectories, ConvertsOrStoresEachKindOfEntry) {
    struct Row {
        const char* what;
        uint8_t kind;
        Bytes data;
        int result;
        Bytes out;
    };
    // 36 and 37 bytes are the two sides of a limit: bytes with an SG header give result 1 from 37
    // bytes up and result 0 at 36.
    const Bytes sg37 = sg_image(40, 100, 37);
    const Bytes sg36_stream = TypeFWriter().literals(sg_image(40, 100, 36)).finish();
    // The lower-case kinds 'e' and 'f' carry data that 'E' and 'F' would convert, which shows that
    // the kind is compared exactly and the content alone does not trigger a conversion.
    const Row rows[] = {
        {"F expanded, larger", 'F', greedy_type_f(repetitive(300)), 0, repetitive(300)},
        {"F expanded to an SG image", 'F', greedy_type_f(sg_image(40, 100, 640)), 1, sg_image(40, 100, 640)},
        {"F expanded to a 37-byte SG image, not larger", 'F', TypeFWriter().literals(sg37).finish(), 1, sg37},
        {"F expanded to a 36-byte SG image, declined", 'F', sg36_stream, 0, sg36_stream},
        {"F declined, stored bytes an SG image", 'F', sg_type_f_stream(50), 1, sg_type_f_stream(50)},
        {"F declined, stored SG image of 36 bytes", 'F', sg_type_f_stream(36), 0, sg_type_f_stream(36)},
        {"F declined, stored SG image of 37 bytes", 'F', sg_type_f_stream(37), 1, sg_type_f_stream(37)},
        {"F of 2 bytes is stored", 'F', {0x00, 0x80}, 0, {0x00, 0x80}},
        {"E list built", 'E', framed('E', kFramesE), 2, expected_kt2('E', kFramesE, &palette, planes())},
        {"M list built", 'M', framed('M', kFramesE), 2, expected_kt2('M', kFramesE, &palette, planes())},
        {"N list built", 'N', framed('N', kFramesN), 2, expected_kt2('N', kFramesN, &palette, planes())},
        {"M list, build declined", 'M', framed_but_small('M'), 0, framed_but_small('M')},
        {"N list, build declined", 'N', framed_but_small('N'), 0, framed_but_small('N')},
        {"E not a list", 'E', plain_data(100), 0, plain_data(100)},
        {"E holding an SG image", 'E', sg_image(40, 100, 100), 1, sg_image(40, 100, 100)},
        {"E of 1 byte is stored", 'E', {5}, 0, {5}},
        {"N of 2 bytes is stored", 'N', {0, 0}, 0, {0, 0}},
        {"other kind", 'Q', plain_data(300), 0, plain_data(300)},
        {"other kind holding a list", 'e', framed('E', kFramesE), 0, framed('E', kFramesE)},
        {"other kind holding a type F stream", 'f', greedy_type_f(repetitive(300)), 0, greedy_type_f(repetitive(300))},
        {"other kind, SG image of 36 bytes", 'Q', sg_image(40, 100, 36), 0, sg_image(40, 100, 36)},
        {"other kind, SG image of 37 bytes", 'Q', sg37, 1, sg37},
    };

    // All rows share one archive, so entries of different kinds lie next to each other and a wrong
    // offset or size would bring in a neighbour's bytes. The index returned by add() ties a row to
    // its record, as record 0 is taken by the empty one.
    ArchiveWriter archive(GetParam());
    archive.skip();  // record 0 is empty
    std::vector<int> index;
    for (const Row& r : rows) index.push_back(archive.add(r.kind, r.data));
    archive.write(dir / "STAGE.BGK");

    // An empty record gives -1 like a failure, and only the missing error line tells the two
    // apart.
    const Loaded empty = load(dir / "STAGE.BGK", 0);
    EXPECT_EQ(empty.result, -1);
    EXPECT_EQ(empty.err, "") << "an empty record is refused silently";

    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].what);
        const Loaded got = load(dir / "STAGE.BGK", index[i]);
        EXPECT_EQ(got.result, rows[i].result);
        EXPECT_EQ(got.size, static_cast<int32_t>(rows[i].out.size()));
        EXPECT_EQ(got.data, rows[i].out);
        EXPECT_EQ(got.err, "");
    }
}

// Each row gets an archive of its own with one record, which is then rewritten with a false offset
// or size where the row asks for it.
TEST_P(ArchiveEntryBothDirectories, FailsOnceWithTheLineOfWhatFailed) {
    struct Row {
        const char* what;
        uint8_t kind;
        Bytes data;
        std::optional<int32_t> offset;       // default: where the data was placed
        std::optional<int32_t> stored_size;  // default: the data's size
        std::string err;
    };
    // The frame list itself is valid, so the loader gets past it and the failure comes from the
    // damaged plane stream behind it.
    const Bytes list = frame_list('E', {frame(4, 4, 0)});
    // The message shows how far the loader came. Ten plain bytes of kind 'E' are no frame list, so
    // they are read as stored data and a missing byte gives block_read_failed; kind 'F' fails in
    // its decoder with data_read_failed. A stored size of 0 is an error with a message, unlike an
    // empty record.
    const Row rows[] = {
        {"stored size 0, other kind", 'Q', plain_data(10), {}, 0, diagnostic(msg::alloc_failed)},
        {"stored size 0, kind F", 'F', plain_data(10), {}, 0, diagnostic(msg::alloc_failed)},
        {"stored size 0, kind E", 'E', plain_data(10), {}, 0, diagnostic(msg::alloc_failed)},
        {"data past the end", 'Q', plain_data(10), {}, 11, diagnostic(msg::block_read_failed)},
        {"E data past the end", 'E', plain_data(10), {}, 11, diagnostic(msg::block_read_failed)},
        {"offset past the end", 'Q', plain_data(10), 0xFFFFFF, {}, diagnostic(msg::block_read_failed)},
        {"E offset past the end", 'E', plain_data(10), 0xFFFFFF, {}, diagnostic(msg::block_read_failed)},
        {"F offset past the end", 'F', plain_data(10), 0xFFFFFF, {}, diagnostic(msg::data_read_failed)},
        {"F stream without end marker", 'F', TypeFWriter().literals(repetitive(40)).unterminated(), {}, {},
         diagnostic(msg::data_read_failed)},
        {"F reference before the first byte", 'F', TypeFWriter().raw_reference(0x0001, {}).finish(), {}, {},
         diagnostic(msg::data_read_failed)},
        {"E plane stream without end marker", 'E', list + PlaneWriter().literals(planes()).unterminated(), {}, {},
         diagnostic(msg::data_read_failed)},
        {"E plane reference before the block", 'E', list + PlaneWriter().raw_reference(0x0001, {}).finish(), {}, {},
         diagnostic(msg::data_read_failed)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ArchiveWriter archive(GetParam());
        const int index = archive.add(r.kind, r.data);
        // The data is the first in the archive, so it starts right behind the directory, and the
        // directory size is its true offset. A stored size of 11 for 10 bytes asks for one byte
        // beyond the end of the file.
        archive.set_record(index, 0, r.offset.value_or(GetParam()), r.kind,
                           r.stored_size.value_or(static_cast<int32_t>(r.data.size())));
        archive.write(dir / "STAGE.BGK");
        const Loaded got = load(dir / "STAGE.BGK", index);
        EXPECT_EQ(got.result, -1);
        EXPECT_EQ(got.err, r.err);
    }
}

TEST_P(ArchiveEntryBothDirectories, FailsWhenTheDirectoryCannotBeLoaded) {
    const std::string missing = dir / "MISSING.BGK";
    const Loaded absent = load(missing, 0);
    EXPECT_EQ(absent.result, -1);
    EXPECT_EQ(absent.err, diagnostic(msg::open_failed, missing));

    // One byte less than a full directory is enough to refuse the archive, even though record 0
    // itself is present.
    write_file(dir / "SHORT.BGK", plain_data(static_cast<size_t>(GetParam()) - 1));
    const Loaded shorter = load(dir / "SHORT.BGK", 0);
    EXPECT_EQ(shorter.result, -1);
    EXPECT_EQ(shorter.err, diagnostic(msg::region_read_failed));
}

TEST_P(ArchiveEntryBothDirectories, ReadsTheLastRecordOfTheDirectory) {
    ArchiveWriter archive(GetParam());
    // A record takes 8 bytes, so 1024 bytes hold records 0 to 127 and 2048 bytes hold records 0 to
    // 255.
    const int last = GetParam() / 8 - 1;
    const int32_t offset = archive.append_data(plain_data(30));
    archive.set_record(last, 0, offset, 'Q', 30);
    archive.write(dir / "STAGE.BGK");
    const Loaded got = load(dir / "STAGE.BGK", last);
    EXPECT_EQ(got.result, 0);
    EXPECT_EQ(got.data, plain_data(30));
}

// The host's files, with their openings counted.
struct CountedFiles final : InputFiles {
    // The count goes up before the call is passed on, so an opening that fails is counted too.
    // Asking for a size is not counted.
    std::unique_ptr<ByteSource> open(std::string_view dos_path) const override {
        ++opens;
        return host_files().open(dos_path);
    }
    int64_t size_of(std::string_view dos_path) const override { return host_files().size_of(dos_path); }
    // Mutable because open() is const in the interface and still has to count.
    mutable int opens = 0;
};

// An entry's load opens its archive once, for the directory and the data
// alike (each opening of a kept file costs a look at its path); an empty
// record opens it for the directory alone.
TEST_P(ArchiveEntryBothDirectories, OneOpeningServesTheDirectoryAndTheData) {
    ArchiveWriter archive(GetParam());
    const int stored = archive.add('Q', plain_data(30));
    // 40 literal bytes and a reference of 200 more expand to the 240 bytes checked below.
    const int expanded = archive.add('F', TypeFWriter().literals(repetitive(40)).reference(16, 200).finish());
    archive.write(dir / "STAGE.BGK");
    // The index after the last added entry was never filled in and serves as the empty record,
    // expected to give size 0 and no diagnostic.
    for (const int index : {stored, expanded, expanded + 1}) {
        SCOPED_TRACE(index);
        CountedFiles files;
        // Calls the loader directly, since load() offers no way to pass in the counting files. A
        // new counter in each round keeps the count to one load.
        const Load got = load_archive_entry(Reading{files, heap}, tables, dir / "STAGE.BGK", index);
        EXPECT_FALSE(got.diagnostic.has_value());
        EXPECT_EQ(got.size, index == stored ? 30 : index == expanded ? 240 : 0);
        EXPECT_EQ(files.opens, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Directories, ArchiveEntryBothDirectories, ::testing::Values<int16_t>(1024, 2048),
                         [](const auto& info) { return std::to_string(info.param); });

TEST_F(ArchiveEntry, DecodesOffsetAndSizeAsBigEndian24BitFields) {
    // Record 1, 0, 2, 0, 70, 0, 1, 0: group 1, offset 512, kind F, 256 bytes.
    // At 512 a type F stream of 256 or 257 bytes: only an expansion larger
    // than the 256 stored bytes is handed out.
    for (const size_t expanded : {size_t{256}, size_t{257}}) {
        SCOPED_TRACE(expanded);
        tables.dir_bytes = 2048;
        Bytes file = ArchiveWriter(2048).bytes();
        const Bytes stream = greedy_type_f(repetitive(expanded));
        // The stream must end within the 256 stored bytes, or the loader would not reach its end
        // marker. The offset 512 lies inside the 2048-byte directory, which is harmless here as
        // only record 0 is loaded.
        ASSERT_LT(stream.size(), 256u);
        std::copy(stream.begin(), stream.end(), file.begin() + 512);
        const Bytes record = {1, 0, 2, 0, 70, 0, 1, 0};
        std::copy(record.begin(), record.end(), file.begin());
        write_file(dir / "STAGE.BGK", file);

        const Loaded got = load(dir / "STAGE.BGK", 0);
        EXPECT_EQ(got.result, 0);
        EXPECT_EQ(got.data, expanded > 256 ? repetitive(expanded) : Bytes(file.begin() + 512, file.begin() + 768));
    }

    // All three bytes of both fields count: offset 0x010010, size 0x000102.
    Bytes file = ArchiveWriter(1024).bytes();
    // The file is stretched to 65552 bytes, so the 258 bytes appended next begin exactly at offset
    // 0x010010. The record goes to byte 8, which is record 1.
    file.resize(0x010010);
    const Bytes far = plain_data(0x102, 9);
    file = file + far;
    const Bytes record = {0, 0x01, 0x00, 0x10, 'Q', 0x00, 0x01, 0x02};
    std::copy(record.begin(), record.end(), file.begin() + 8);
    write_file(dir / "FAR.BGK", file);
    tables.dir_bytes = 1024;
    const Loaded got = load(dir / "FAR.BGK", 1);
    EXPECT_EQ(got.result, 0);
    EXPECT_EQ(got.data, far);
}

TEST_F(ArchiveEntry, ReadsThroughASharedDirectory) {
    SharedPairWriter pair(0);
    const int palette_index = pair.add_control('P', palette);
    const int f = pair.add_conversion('F', greedy_type_f(repetitive(300)));
    const int n = pair.add_conversion('N', framed('N', kFramesN));
    const int sg = pair.add_conversion('Q', sg_image(40, 100, 50));
    const int e = pair.add_conversion('E', framed('E', kFramesE));
    pair.write(dir / "CG.AGK", dir / "GR.BGK");
    // The conversion archive holds data only, less than a directory's worth.
    ASSERT_LT(std::filesystem::file_size(dir / "GR.BGK"), 1024u);

    Bytes directory = read_file(dir / "CG.AGK");
    // Keeps just the directory from the front of the control archive. The tables point into this
    // buffer, so it must not be resized again or go away before the last load.
    directory.resize(1024);
    tables.shared_dir = directory.data();
    tables.dir_bytes = 1024;

    struct Row {
        const char* what;
        std::string archive;
        int index;
        int result;
        Bytes out;
    };
    // The 'N' entry is the same one that gives a set with result 2 when the archive has its own
    // directory; with a shared directory it comes back as stored, while 'E' is still built.
    const Row rows[] = {
        {"control archive entry", "CG.AGK", palette_index, 0, palette},
        {"F expanded", "GR.BGK", f, 0, repetitive(300)},
        {"N is stored data with a shared directory", "GR.BGK", n, 0, framed('N', kFramesN)},
        {"SG image", "GR.BGK", sg, 1, sg_image(40, 100, 50)},
        {"E built", "GR.BGK", e, 2, expected_kt2('E', kFramesE, &palette, planes())},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const Loaded got = load(dir / r.archive, r.index);
        EXPECT_EQ(got.result, r.result);
        EXPECT_EQ(got.data, r.out);
        EXPECT_EQ(got.err, "");
    }

    const Loaded missing = load(dir / "MISSING.BGK", f);
    EXPECT_EQ(missing.result, -1);
    EXPECT_EQ(missing.err, diagnostic(msg::open_failed, dir / "MISSING.BGK"));
}

TEST_F(ArchiveEntry, ReportsReadErrorsOfTheEntryStream) {
    // A directory opens as a stream but every read of it fails: a real read
    // error, not the end of the data.
    Bytes directory(1024, 0);
    // Three records at offset 0 with 10 bytes each, of kinds 'E', 'Q' and 'F'. For 'E' a real read
    // error gives data_read_failed at once, whereas data that merely ends early is taken as no
    // list and fails later as a block.
    const Bytes records = {0, 0, 0, 0, 'E', 0, 0, 10, 0, 0, 0, 0, 'Q', 0, 0, 10, 0, 0, 0, 0, 'F', 0, 0, 10};
    std::copy(records.begin(), records.end(), directory.begin());
    tables.shared_dir = directory.data();
    tables.dir_bytes = 1024;
    std::filesystem::create_directory(dir / "GR.BGK");
    const std::string expected[] = {diagnostic(msg::data_read_failed), diagnostic(msg::block_read_failed),
                                    diagnostic(msg::data_read_failed)};
    for (int index = 0; index < 3; ++index) {
        const Loaded got = load(dir / "GR.BGK", index);
        EXPECT_EQ(got.result, -1);
        EXPECT_EQ(got.err, expected[index]) << "record " << index;
    }
}

TEST_F(ArchiveEntry, StoresAShortFramedEntryAtTheEndOfTheArchive) {
    // The list runs into the end of the file before a record decides: the
    // entry is not a list, and its stored bytes are all there.
    tables.dir_bytes = 1024;
    for (const uint8_t kind : {uint8_t{'E'}, uint8_t{'M'}, uint8_t{'N'}}) {
        SCOPED_TRACE(kind);
        const Bytes data = {10, 20, 0, 3, 10};
        ArchiveWriter archive(1024);
        archive.add(kind, data);
        archive.write(dir / "STAGE.BGK");
        const Loaded got = load(dir / "STAGE.BGK", 0);
        EXPECT_EQ(got.result, 0);
        EXPECT_EQ(got.data, data);
        EXPECT_EQ(got.err, "");
    }
}

TEST_F(ArchiveEntry, ReportsADecoderThatOutgrowsTheHeap) {
    tables.dir_bytes = 1024;
    ArchiveWriter archive(1024);
    // Neither result fits into 200 bytes: the expansion needs 300, and the planes of the set alone
    // need 256.
    const int f = archive.add('F', greedy_type_f(repetitive(300)));
    const int e = archive.add('E', framed('E', kFramesE));
    archive.write(dir / "STAGE.BGK");
    // Room for the directory, but decoder blocks of only 200 bytes.
    heap.budget = 30000 + 200;
    for (const int index : {f, e}) {
        const Loaded got = load(dir / "STAGE.BGK", index);
        EXPECT_EQ(got.result, -1);
        EXPECT_EQ(got.err, diagnostic(msg::expand_capacity)) << "record " << index;
    }
}

TEST_F(ArchiveEntry, SurvivesEveryTruncationOfTheArchive) {
    tables.dir_bytes = 1024;
    ArchiveWriter archive(1024);
    archive.skip();
    struct Entry {
        uint8_t kind;
        Bytes data;
    };
    const Entry entries[] = {
        {'Q', plain_data(40)},
        {'F', greedy_type_f(repetitive(200))},
        {'E', framed('E', kFramesE)},
        {'M', framed('M', kFramesE)},
        {'Q', sg_image(40, 10, 60)},
        {'N', framed('N', kFramesN)},
        {'F', sg_type_f_stream(40)},
    };
    // The leading 0 belongs to the skipped record 0, so ends[k] is the archive's length once the
    // data of record k is complete.
    std::vector<int32_t> ends = {0};
    for (const Entry& e : entries) {
        archive.add(e.kind, e.data);
        ends.push_back(static_cast<int32_t>(archive.bytes().size()));
    }
    const Bytes full = archive.bytes();
    write_file(dir / "FULL.BGK", full);
    std::vector<Loaded> whole;
    // These loads from the full archive are the reference for the shortened ones, and they run
    // before the budget is lowered.
    for (int index = 0; index < archive.next_index(); ++index) whole.push_back(load(dir / "FULL.BGK", index));
    // Record 3 is the 'E' entry, after the empty record, 'Q' and 'F'. If it were not built as a
    // set, the sweep would no longer cover a cut inside a frame list or plane stream that matters.
    ASSERT_EQ(whole[3].result, 2);

    heap.budget = 1 << 20;  // keeps the decoders' blocks small
    for (size_t length = 0; length < full.size(); ++length) {
        SCOPED_TRACE(testing::Message() << "length " << length);
        write_file(dir / "STAGE.BGK", Bytes(full.begin(), full.begin() + static_cast<long>(length)));
        for (int index = 0; index < archive.next_index(); ++index) {
            SCOPED_TRACE(testing::Message() << "record " << index);
            const Loaded got = load(dir / "STAGE.BGK", index);
            const auto k = static_cast<size_t>(index);
            // Below 1024 bytes the directory is incomplete, so even the empty record fails with a
            // message; from 1024 on it is silent again.
            if (length < 1024) {
                EXPECT_EQ(got.result, -1);
                EXPECT_EQ(got.err, diagnostic(msg::region_read_failed));
            } else {
                // The last argument says whether the record's data lies wholly within the
                // shortened file, in which case the cut must make no difference to its load.
                expect_whole_or_read_failure(got, whole[k], index == 0 || static_cast<size_t>(ends[k]) <= length);
            }
            // Stops at the first mismatch, since the same fault would otherwise be reported again
            // for a great many lengths.
            if (testing::Test::HasFailure()) return;
        }
    }
}

}  // namespace
}  // namespace varnex::test
