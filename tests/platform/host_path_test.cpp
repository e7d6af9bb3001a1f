#include "platform/host_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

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

// Each operation maps the text when it runs: the old file found under
// another case is removed, and the new one takes the spelling given.
TEST_F(HostPath, OperationsMapTheTextEachOnTheirOwn) {
    const std::string path = dos(dir.path()) + "\\OUT\\BSTAF007.SGD";
    struct stat st;
    ASSERT_EQ(host_stat(path, &st), 0);
    EXPECT_EQ(st.st_size, 3);
    FILE* f = host_fopen_read(path);
    ASSERT_NE(f, nullptr);
    std::fclose(f);

    ASSERT_EQ(host_unlink(path), 0);
    EXPECT_EQ(host_unlink(path), -1);
    EXPECT_EQ(errno, ENOENT);
    const int fd = host_create(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "new!", 4), 4);
    ::close(fd);
    EXPECT_EQ(read_file(dir / "out/BSTAF007.SGD"), bytes_of("new!"));
    EXPECT_FALSE(fs::exists(dir / "out/bstaf007.sgd"));

    // Creating over an existing file truncates it and leaves it writable.
    const int again = host_create(dos(dir.path()) + "\\out\\bstaf007.SGD");
    ASSERT_GE(again, 0);
    ::close(again);
    EXPECT_EQ(fs::file_size(dir / "out/BSTAF007.SGD"), 0u);
    ASSERT_EQ(::stat((dir / "out/BSTAF007.SGD").c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IWUSR, 0u);
}

}  // namespace
}  // namespace varnex::test
