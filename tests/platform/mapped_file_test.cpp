#include "platform/mapped_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>

#include "support/formats.h"
#include "support/scratch.h"

namespace varnex::test {
namespace {

namespace fs = std::filesystem;

Bytes held(const MappedFile& m) { return Bytes(m.bytes().begin(), m.bytes().end()); }

// Empty (no mapping: read), a byte, past a page, and past the size from
// which a copy asks for large pages.
TEST(MappedFile, GivesTheWholeFileAndCopiesIt) {
    ScratchDir dir;
    for (const size_t size : {size_t{0}, size_t{1}, size_t{4097}, size_t{(5u << 20) + 3}}) {
        SCOPED_TRACE(size);
        const std::string path = dir / ("f" + std::to_string(size));
        const Bytes data = plain_data(size, static_cast<uint8_t>(size));
        write_file(path, data);
        MappedFile m;
        ASSERT_TRUE(m.open(path));
        EXPECT_EQ(held(m), data);
        EXPECT_EQ(m.copy(), data);
    }
}

#if defined(__linux__)
// A file whose size the host does not know beforehand (fstat gives 0) is
// read to its end.
TEST(MappedFile, ReadsAFileOfUnknownSizeToItsEnd) {
    MappedFile m;
    ASSERT_TRUE(m.open("/proc/self/status"));
    const Bytes bytes = held(m);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 5), "Name:");
    EXPECT_EQ(bytes.back(), '\n');
}
#endif

TEST(MappedFile, MovingHandsTheBytesOnWhereTheyAre) {
    ScratchDir dir;
    const Bytes data = plain_data(70000, 3);
    write_file(dir / "f", data);
    MappedFile a;
    ASSERT_TRUE(a.open(dir / "f"));
    const uint8_t* at = a.bytes().data();

    MappedFile b(std::move(a));
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(b.bytes().data(), at);

    MappedFile c;
    c.hold(plain_data(100, 4));
    EXPECT_EQ(held(c), plain_data(100, 4));
    EXPECT_EQ(c.copy(), plain_data(100, 4));
    c = std::move(b);  // its held bytes go
    EXPECT_EQ(b.size(), 0u);
    EXPECT_EQ(c.bytes().data(), at);
    EXPECT_EQ(held(c), data);

    c.hold(plain_data(10, 5));  // the mapping goes
    EXPECT_EQ(held(c), plain_data(10, 5));
    c.reset();
    EXPECT_EQ(c.size(), 0u);
}

#if defined(__linux__)
int mappings_of(const std::string& path) {
    std::ifstream maps("/proc/self/maps");
    int n = 0;
    for (std::string line; std::getline(maps, line);) n += line.find(path) != std::string::npos;
    return n;
}

// pack maps every file of a directory; none may outlive its object, however
// it goes: destroyed, moved over, reopened or reset.
TEST(MappedFile, EveryMappingIsReleased) {
    ScratchDir dir;
    const std::string path = fs::canonical(dir.path()).string() + "/mapped";
    write_file(path, plain_data(9000));
    const std::vector<std::function<void(MappedFile&)>> endings = {
        [](MappedFile&) {},
        [](MappedFile& m) { m = MappedFile(); },
        [&](MappedFile& m) { ASSERT_TRUE(m.open(path)); },
        [&](MappedFile& m) { EXPECT_FALSE(m.open(dir / "missing")); },
        [](MappedFile& m) { m.reset(); },
        [](MappedFile& m) { m.hold(Bytes(3)); },
    };
    for (size_t k = 0; k < endings.size(); ++k) {
        SCOPED_TRACE(k);
        {
            MappedFile m;
            ASSERT_TRUE(m.open(path));
            ASSERT_EQ(mappings_of(path), 1);
            endings[k](m);
        }
        EXPECT_EQ(mappings_of(path), 0);
    }
}
#endif

// What is no regular file is refused, and a FIFO without a writer is not
// waited on; a refused open leaves the object holding nothing.
TEST(MappedFile, RefusesWhatIsNoRegularFile) {
    ScratchDir dir;
    write_file(dir / "file", plain_data(10));
    fs::create_directory(dir / "dir");
    struct Case {
        std::string path;
        int error;
    } cases[] = {
        {dir / "missing", ENOENT},
#ifdef _WIN32
        {dir / "dir", EACCES},
#else
        {dir / "dir", EINVAL},
        {dir / "fifo", EINVAL},
#endif
    };
#ifndef _WIN32
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        MappedFile m;
        ASSERT_TRUE(m.open(dir / "file"));
        errno = 0;
        EXPECT_FALSE(m.open(c.path));
        EXPECT_EQ(errno, c.error);
        EXPECT_EQ(m.size(), 0u);
    }
}

}  // namespace
}  // namespace varnex::test
