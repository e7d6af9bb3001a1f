/*
 * Loads a whole file or a region of it into a heap block, and reads blocks from an open stream,
 * checking the bytes, the heap's count, the open descriptors and the error line. RegionLoader's
 * load() wraps load_file_region: it notes the heap and descriptors, loads, copies the bytes out,
 * releases the block and compares the counts again. ReadBlock builds on that fixture but calls
 * read_block on a stream the test positions itself, so its tests also check where the stream is
 * left.
 */
#include "containers/region_loader.h"

#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/heap.h"
#include "diagnostics/messages.h"
#include "diagnostics/reporter.h"
#include "platform/file_source.h"
#include "platform/input_files.h"
#include "support/checks.h"
#include "support/formats.h"
#include "support/scratch.h"

namespace varnex::test {
namespace {

Bytes block_bytes(const Block& block, int32_t size) { return Bytes(block.data(), block.data() + size); }

// A file of distinct bytes, so that a region read from the wrong place shows.
Bytes counting(size_t size) {
    Bytes out(size);
    // i * 7 alone repeats after 256 bytes; i / 251 shifts the pattern as it goes on. Byte 32768 is
    // 130 where byte 0 is 0, so the second piece of a large file cannot pass for the first.
    for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return out;
}

// What varnex's console writes to standard error for a load's failure.
std::string console_lines(const varnex::Load& loaded) {
    ConsoleReporter reporter;
    testing::internal::CaptureStderr();
    if (loaded.diagnostic) reporter.diagnostic(*loaded.diagnostic);
    return testing::internal::GetCapturedStderr();
}

class RegionLoader : public ::testing::Test {
protected:
    // Hides varnex::Load within the fixture, so the loader's own type is written in full below.
    // The result is the size, or -1 for a failure.
    struct Load {
        int32_t result;
        Bytes data;
        std::string err;
    };

    // Runs one load and checks what must hold on either outcome: nothing
    // stays open, and the heap holds exactly the handed-out block.
    Load load(const std::string& path, int32_t size, int32_t offset) {
        const uint32_t heap_before = heap.in_use;
        const int fds_before = open_descriptors();
        varnex::Load loaded = load_file_region(Reading{host_files(), heap}, path, size, offset);
        Block& block = loaded.block;
        const int32_t result = loaded.failed() ? -1 : loaded.size;
        Load out{result, {}, console_lines(loaded)};
        EXPECT_EQ(open_descriptors(), fds_before) << path;
        if (result >= 0) {
            EXPECT_TRUE(block) << path;
            EXPECT_EQ(block.capacity(), result);
            out.data = block_bytes(block, result);
        } else {
            EXPECT_FALSE(block) << "a failed load hands out no block";
        }
        // The bytes are copied by now, so the block can go; it has to, or the heap would still
        // count it in the comparison below.
        block.reset();
        EXPECT_EQ(heap.in_use, heap_before) << path;
        return out;
    }

    Heap heap;
    ScratchDir dir;
};

TEST_F(RegionLoader, LoadsTheWholeFileOrTheRegionAsked) {
    const Bytes file = counting(1000);
    write_file(dir / "DATA.BIN", file);
    struct Case {
        int32_t size;
        int32_t offset;
        size_t from;
        size_t count;
    };
    // A size of zero or less asks for the whole file, and a negative offset counts as 0: {10, -3}
    // gives the first ten bytes.
    const Case cases[] = {
        {0, 0, 0, 1000},    {-5, 0, 0, 1000},    {10, 0, 0, 10},     {10, 5, 5, 10},
        {10, -3, 0, 10},    {1000, 0, 0, 1000},  {1, 999, 999, 1},   {0, -1, 0, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " offset " << c.offset);
        const Load r = load(dir / "DATA.BIN", c.size, c.offset);
        EXPECT_EQ(r.result, static_cast<int32_t>(c.count));
        EXPECT_EQ(r.data, Bytes(file.begin() + static_cast<long>(c.from),
                                file.begin() + static_cast<long>(c.from + c.count)));
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(RegionLoader, LoadsMoreThanOnePieceIntoOneBlock) {
    // These 65636 bytes come in pieces of 32768, 32768 and 100. A size of 0 and the length stated
    // outright must give the same block.
    const Bytes file = counting(2 * 32768 + 100);
    write_file(dir / "BIG.BIN", file);
    for (const int32_t size : {0, 2 * 32768 + 100}) {
        const Load r = load(dir / "BIG.BIN", size, 0);
        EXPECT_EQ(r.result, 2 * 32768 + 100);
        EXPECT_EQ(r.data, file);
    }
    // A region that starts inside the first piece and ends in the third.
    const Load r = load(dir / "BIG.BIN", 32768 + 50, 32768 - 20);
    // From 32748, 32818 bytes end at 65566, which is 30 bytes past 2 * 32768.
    EXPECT_EQ(r.data, Bytes(file.begin() + 32768 - 20, file.begin() + 2 * 32768 + 30));
}

TEST_F(RegionLoader, ReportsEachFailureOnce) {
    write_file(dir / "EMPTY.BIN", {});
    write_file(dir / "SHORT.BIN", counting(1000));
    const std::string missing = dir / "MISSING.BIN";
    // A path through a regular file: stat and open fail with ENOTDIR.
    const std::string through_file = dir / "SHORT.BIN/X";
    struct Case {
        const char* what;
        std::string path;
        int32_t size;
        int32_t offset;
        std::string err;
    };
    // Without a size the file's length is asked first, so a missing path fails there with the
    // system's text; with a size the open fails instead. A size of 0 stands for the full length
    // whatever the offset: 1000 bytes from offset 1 run one byte past the end.
    const Case cases[] = {
        {"empty file, whole", dir / "EMPTY.BIN", 0, 0, diagnostic(msg::alloc_failed)},
        {"missing file, whole", missing, 0, 0, "varnex: " + missing + ": " + std::strerror(ENOENT) + "\n"},
        {"missing file, sized", missing, 10, 0, diagnostic(msg::open_failed, missing)},
        {"not a directory, whole", through_file, 0, 0,
         "varnex: " + through_file + ": " + std::strerror(ENOTDIR) + "\n"},
        {"not a directory, sized", through_file, 10, 0, diagnostic(msg::open_failed, through_file)},
        {"larger than the file", dir / "SHORT.BIN", 1024, 0, diagnostic(msg::region_read_failed)},
        {"offset past the end", dir / "SHORT.BIN", 10, 5000, diagnostic(msg::region_read_failed)},
        {"whole length from an offset", dir / "SHORT.BIN", 0, 1, diagnostic(msg::region_read_failed)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Load r = load(c.path, c.size, c.offset);
        EXPECT_EQ(r.result, -1);
        EXPECT_EQ(r.err, c.err);
    }
}

TEST_F(RegionLoader, ShowsControlBytesOfThePathAsQuestionMarks) {
    const std::string shown = dir / "A?B.BIN";
    // The literal is split because a hex escape takes in the hex digits that follow it, and B is
    // one.
    const Load r = load(dir / "A\x01" "B.BIN", 4, 0);
    EXPECT_EQ(r.result, -1);
    EXPECT_EQ(r.err, diagnostic(msg::open_failed, shown));
}

TEST_F(RegionLoader, RefusesABlockBeyondTheHeapBeforeOpening) {
    // The file is missing too: the allocation comes first, so its line is the one.
    heap.budget = 100;
    // The size has to be stated: with 0, the length of the missing file would be asked for before
    // there is a block to allocate.
    const Load r = load(dir / "MISSING.BIN", 200, 0);
    EXPECT_EQ(r.result, -1);
    EXPECT_EQ(r.err, diagnostic(msg::alloc_failed));
}

// Windows has no read permission to take away from a file.
#ifndef _WIN32
TEST_F(RegionLoader, ReportsAnUnreadableFile) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads files without read permission";
    write_file(dir / "LOCKED.BIN", counting(10));
    std::filesystem::permissions(dir / "LOCKED.BIN", std::filesystem::perms::none);
    const Load r = load(dir / "LOCKED.BIN", 10, 0);
    EXPECT_EQ(r.result, -1);
    EXPECT_EQ(r.err, diagnostic(msg::open_failed, dir / "LOCKED.BIN"));
}
#endif

class ReadBlock : public RegionLoader {
protected:
    void SetUp() override {
        file = counting(2 * 32768 + 300);
        write_file(dir / "DATA.BIN", file);
        stream = std::fopen((dir / "DATA.BIN").c_str(), "rb");
        ASSERT_NE(stream, nullptr);
    }
    void TearDown() override {
        // TearDown runs even after SetUp has failed, and then the stream may be null.
        if (stream != nullptr) std::fclose(stream);
        RegionLoader::TearDown();
    }

    ByteSource& input() {
        // Made at the first call, after the test has placed the stream, and kept for its later
        // reads.
        if (!source) source = std::make_unique<FileSource>(stream, false);
        return *source;
    }

    Heap heap;
    Bytes file;
    FILE* stream = nullptr;
    std::unique_ptr<FileSource> source;
};

TEST_F(ReadBlock, ReadsTheNextBytesAndLeavesTheStreamAfterThem) {
    ASSERT_EQ(std::fseek(stream, 3, SEEK_SET), 0);
    for (const int32_t size : {10, 2 * 32768 + 100}) {
        const long from = std::ftell(stream);
        const uint32_t heap_before = heap.in_use;
        Block b = read_block(heap, input(), size).block;
        ASSERT_TRUE(b);
        EXPECT_EQ(b.capacity(), size);
        EXPECT_EQ(heap.in_use, heap_before + static_cast<uint32_t>(size));
        EXPECT_EQ(block_bytes(b, size), Bytes(file.begin() + from, file.begin() + from + size));
        // No byte beyond the block may be taken from the stream, as the next turn starts here: the
        // first reads 3 to 13, the second 13 to 65649.
        EXPECT_EQ(std::ftell(stream), from + size);
    }
}

TEST_F(ReadBlock, RefusesACountOfZeroOrLessWithoutTouchingTheStream) {
    ASSERT_EQ(std::fseek(stream, 5, SEEK_SET), 0);
    for (const int32_t size : {0, -1, -32768}) {
        SCOPED_TRACE(size);
        const uint32_t heap_before = heap.in_use;
        varnex::Load loaded = read_block(heap, input(), size);
        EXPECT_EQ(console_lines(loaded), diagnostic(msg::alloc_failed));
        EXPECT_FALSE(loaded.block);
        EXPECT_EQ(heap.in_use, heap_before);
        EXPECT_EQ(std::ftell(stream), 5);
        EXPECT_EQ(std::fgetc(stream), file[5]);
        // fgetc moved the stream by one, so it goes back to 5 for the next size.
        std::fseek(stream, 5, SEEK_SET);
    }
}

TEST_F(ReadBlock, FailsOnAShortPieceAndLeavesTheStreamOpen) {
    // The last piece of three comes back short.
    ASSERT_EQ(std::fseek(stream, 200, SEEK_SET), 0);
    const uint32_t heap_before = heap.in_use;
    const int fds_before = open_descriptors();
    // From 200, 65636 of the 65836 bytes are left, and one more is asked for.
    varnex::Load loaded = read_block(heap, input(), 2 * 32768 + 101);
    EXPECT_EQ(console_lines(loaded), diagnostic(msg::block_read_failed));
    EXPECT_FALSE(loaded.block);
    EXPECT_EQ(heap.in_use, heap_before);
    EXPECT_EQ(open_descriptors(), fds_before);
    // Still usable: the caller may position it and read again.
    ASSERT_EQ(std::fseek(stream, 0, SEEK_SET), 0);
    // The failed read met the end of the file; the seek clears that state, so a new read can
    // succeed.
    Block again = read_block(heap, input(), 4).block;
    ASSERT_TRUE(again);
    EXPECT_EQ(block_bytes(again, 4), Bytes(file.begin(), file.begin() + 4));
}

}  // namespace
}  // namespace varnex::test
