// Whole files read and compared by host path, as pack reads its inputs and
// checks a file it would otherwise rewrite.
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "support/formats.h"
#include "support/scratch.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace varnex {
namespace {

using test::Bytes;

// Larger than a piece of the comparison, so that a difference can lie in
// any piece.
Bytes sample_bytes() {
    Bytes bytes(200000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return bytes;
}

TEST(WholeFiles, ReadWithinTheLimitOrNotAtAll) {
    test::ScratchDir dir;
    const Bytes bytes = sample_bytes();
    test::write_file(dir / "F", bytes);
    test::write_file(dir / "EMPTY", {});
    test::make_directory(dir / "D");
    struct Case {
        const char* name;
        size_t limit;
        WholeFile outcome;
        bool whole;  // bytes hold the file afterwards (else they are empty)
    };
    const Case cases[] = {
        {"F", bytes.size(), WholeFile::read, true},
        {"F", bytes.size() * 2, WholeFile::read, true},
        {"F", bytes.size() - 1, WholeFile::too_large, false},
        {"EMPTY", 0, WholeFile::read, false},
        {"D", bytes.size(), WholeFile::failed, false},
        {"MISSING", bytes.size(), WholeFile::failed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + std::string(" limit ") + std::to_string(c.limit));
        std::vector<uint8_t> got = {1, 2, 3};
        EXPECT_EQ(read_whole_file(dir / c.name, c.limit, got), c.outcome);
        EXPECT_EQ(got, c.whole ? bytes : Bytes{});
    }
}

// A reader told of the pieces as they come sees its bytes where they will
// stay, growing only at their end, and the last telling is the whole file.
TEST(WholeFiles, PiecesArriveInPlaceUntilTheFileIsWhole) {
    test::ScratchDir dir;
    Bytes bytes(5u << 20);  // more than two pieces
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 13 + i / 4093);
    test::write_file(dir / "F", bytes);
    std::vector<uint8_t> got;
    const uint8_t* at = nullptr;
    size_t told = 0;
    int pieces = 0;
    const ArrivingBytes arrived = [&](const uint8_t* data, size_t done) {
        if (at == nullptr) at = data;
        EXPECT_EQ(data, at);
        EXPECT_GT(done, told);
        EXPECT_TRUE(std::equal(data + told, data + done, bytes.begin() + static_cast<std::ptrdiff_t>(told)));
        told = done;
        ++pieces;
    };
    ASSERT_EQ(read_whole_file(dir / "F", bytes.size(), got, arrived), WholeFile::read);
    EXPECT_EQ(got, bytes);
    EXPECT_EQ(got.data(), at);
    EXPECT_EQ(told, bytes.size());
    EXPECT_GE(pieces, 3);
}

Bytes flipped(Bytes bytes, size_t at) {
    bytes.at(at) ^= 0x80;
    return bytes;
}

TEST(WholeFiles, HoldsOnlyTheSameBytes) {
    test::ScratchDir dir;
    const Bytes bytes = sample_bytes();
    const Bytes last_differs = flipped(bytes, bytes.size() - 1);
    const Bytes first_piece_differs = flipped(bytes, 1000);
    const Bytes shorter(bytes.begin(), bytes.end() - 1);
    Bytes longer = bytes;
    longer.push_back(0);
    test::write_file(dir / "SAME", bytes);
    test::write_file(dir / "LAST", last_differs);
    test::write_file(dir / "FIRST", first_piece_differs);
    test::write_file(dir / "SHORTER", shorter);
    test::write_file(dir / "LONGER", longer);
    test::make_directory(dir / "D");
    EXPECT_TRUE(file_holds(dir / "SAME", bytes));
    for (const char* name : {"LAST", "FIRST", "SHORTER", "LONGER", "D", "MISSING"})
        EXPECT_FALSE(file_holds(dir / name, bytes)) << name;
    test::write_file(dir / "EMPTY", {});
    EXPECT_TRUE(file_holds(dir / "EMPTY", {}));
    EXPECT_FALSE(file_holds(dir / "SAME", {}));
}

// Where the end of the bytes falls against the pieces of the comparison (64
// KiB) decides whether the end of the file is seen in the read that reaches
// it or in one more: either way a byte more, or a last byte changed, is told.
TEST(WholeFiles, HoldsTellsTheEndWhereverItFalls) {
    test::ScratchDir dir;
    const Bytes sample = sample_bytes();
    for (const size_t size : {size_t{1}, size_t{65535}, size_t{65536}, size_t{65537}, size_t{131072}, size_t{131073}}) {
        SCOPED_TRACE(size);
        const Bytes bytes(sample.begin(), sample.begin() + static_cast<std::ptrdiff_t>(size));
        Bytes longer = bytes;
        longer.push_back(0);
        test::write_file(dir / "SAME", bytes);
        test::write_file(dir / "LAST", flipped(bytes, size - 1));
        test::write_file(dir / "LONGER", longer);
        EXPECT_TRUE(file_holds(dir / "SAME", bytes));
        EXPECT_FALSE(file_holds(dir / "LAST", bytes));
        EXPECT_FALSE(file_holds(dir / "LONGER", bytes));
        EXPECT_FALSE(file_holds(dir / "SAME", longer));
    }
}

#ifndef _WIN32
// What is no regular file is told by its kind, and a FIFO is never waited
// on (no writer will come).
TEST(WholeFiles, DirectoryAndFifoFailWithTheirReason) {
    test::ScratchDir dir;
    test::make_directory(dir / "D");
    ASSERT_EQ(::mkfifo((dir / "FIFO").c_str(), 0600), 0);
    std::vector<uint8_t> got;
    EXPECT_EQ(read_whole_file(dir / "D", 100, got), WholeFile::failed);
    EXPECT_EQ(errno, EISDIR);
    EXPECT_EQ(read_whole_file(dir / "FIFO", 100, got), WholeFile::failed);
    EXPECT_EQ(errno, ESPIPE);
    EXPECT_FALSE(file_holds(dir / "FIFO", {}));
}
#endif

}  // namespace
}  // namespace varnex
