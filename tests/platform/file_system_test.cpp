// Whole files read and compared by host path, as pack reads its inputs and
// checks a file it would otherwise rewrite.
#include "platform/file_system.h"

#include <gtest/gtest.h>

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
