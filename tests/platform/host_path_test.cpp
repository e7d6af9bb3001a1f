#include "platform/host_path.h"

#include "base/byte_source.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/input_files.h"
#include "support/formats.h"
#include "support/scratch.h"

namespace varnex::test {
namespace {

namespace fs = std::filesystem;

// The scratch directory's path written the DOS way, with backslashes.
std::string dos(const std::string& host) {
    std::string out = host;
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

class HostPath : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir / "out/sub");
        write_file(dir / "out/bstaf007.sgd", bytes_of("old"));
        write_file(dir / "out/sub/Mixed.Kt2", bytes_of("m"));
    }
    ScratchDir dir;
};

TEST_F(HostPath, MapsEachComponentToAnExistingSpellingOrKeepsIt) {
    const std::string d = dos(dir.path());
    struct Case {
        std::string dos_text;
        std::string host;
    } cases[] = {
        {d + "\\OUT\\BSTAF007.SGD", dir / "out/bstaf007.sgd"},
        {d + "\\out\\bstaf007.sgd", dir / "out/bstaf007.sgd"},
        {"C:" + d + "\\Out\\Sub\\MIXED.KT2", dir / "out/sub/Mixed.Kt2"},
        {"c:" + dir.path() + "/OUT/SUB/", dir / "out/sub/"},  // slashes and a trailing separator
        {d + "\\OUT\\NEW.SGD", dir / "out/NEW.SGD"},          // missing file: as given
        {d + "\\MISSING\\OUT\\X", dir / "MISSING/OUT/X"},     // nothing below a missing directory
        {d + "\\OUT\\SUB\\..\\BSTAF007.SGD", dir / "out/sub/../bstaf007.sgd"},
        {d + "\\OUT\\.\\SUB", dir / "out/./sub"},
    };
    for (const Case& c : cases) EXPECT_EQ(host_path(c.dos_text), c.host) << c.dos_text;
}

TEST_F(HostPath, ExactSpellingWinsAndTiesTakeTheSmallestSpelling) {
    fs::create_directories(dir / "twin/Data");
    fs::create_directories(dir / "twin/data");
    fs::create_directories(dir / "twin/DaTa");
    EXPECT_EQ(host_path(dir / "twin/data"), dir / "twin/data");
    EXPECT_EQ(host_path(dir / "twin/DATA"), dir / "twin/DaTa");  // "DaTa" < "Data" < "data"
}

// The second byte of 0x95 0x5C is a backslash, yet the character is one
// component; a separator after it still separates.
TEST_F(HostPath, DoubleByteCharacterEndingInBackslashStaysOneComponent) {
    fs::create_directories(dir / "\x95\x5C");
    write_file(dir / "\x95\x5C/a.dat", bytes_of("x"));
    EXPECT_EQ(host_path(dos(dir.path()) + "\\\x95\x5C\\A.DAT"), dir / "\x95\x5C/a.dat");
    EXPECT_EQ(host_path(dir / "\x95\x5C.SGD"), dir / "\x95\x5C.SGD");
}

// Only single-byte letters fold: テ (0x83 0x65) and ウ (0x83 0x45) differ
// in a second byte that looks like e and E.
TEST_F(HostPath, SecondBytesOfDoubleByteCharactersMatchExactly) {
    const std::string te = sjis("テ"), u = sjis("ウ");
    fs::create_directories(dir / "kana");
    write_file(dir / ("kana/" + u + ".sgd"), bytes_of("u"));
    write_file(dir / ("kana/" + u + "x.DAT"), bytes_of("ux"));
    EXPECT_EQ(host_path(dir / ("KANA/" + te + ".SGD")), dir / ("kana/" + te + ".SGD"));
    EXPECT_EQ(host_path(dir / ("KANA/" + u + ".SGD")), dir / ("kana/" + u + ".sgd"));
    EXPECT_EQ(host_path(dir / ("KANA/" + u + "X.dat")), dir / ("kana/" + u + "x.DAT"));
}

TEST_F(HostPath, RelativeTextAndDriveAloneResolveInTheCurrentDirectory) {
    const std::string saved = fs::current_path().string();
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    const std::string drive_relative = host_path("A:OUT\\BSTAF007.SGD");
    const std::string plain = host_path("OUT\\SUB");
    const std::string drive_alone = host_path("A:");
    ASSERT_EQ(::chdir(saved.c_str()), 0);
    EXPECT_EQ(drive_relative, "out/bstaf007.sgd");
    EXPECT_EQ(plain, "out/sub");
    EXPECT_EQ(drive_alone, "");
}

// Input files open under any case of their name; the size is the file's.
TEST_F(HostPath, InputFilesOpenAsTheTextMapsThem) {
    const std::string path = dos(dir.path()) + "\\OUT\\BSTAF007.SGD";
    EXPECT_EQ(host_files().size_of(path), 3);
    const std::unique_ptr<ByteSource> f = host_files().open(path);
    ASSERT_NE(f, nullptr);
    uint8_t bytes[4];
    EXPECT_EQ(f->read(bytes, 4), 3u);
    EXPECT_EQ(host_files().open(path + "X"), nullptr);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(host_files().size_of(path + "X"), -1);
}

// A FIFO, a socket or a character device never holds a container, and
// opening one to read could wait for ever; a directory opens (its reads fail).
TEST_F(HostPath, InputFilesRefuseWhatCouldWait) {
    ASSERT_EQ(::mkfifo((dir / "F.AGK").c_str(), 0644), 0);
    for (const std::string& path : {dir / "F.AGK", std::string("/dev/null")}) {
        EXPECT_EQ(host_files().open(path), nullptr) << path;
        EXPECT_EQ(errno, ESPIPE) << path;
        EXPECT_EQ(host_files().size_of(path), -1) << path;
        EXPECT_EQ(errno, ESPIPE) << path;
    }
    EXPECT_NE(host_files().open(dir / "out"), nullptr);
}

}  // namespace
}  // namespace varnex::test
