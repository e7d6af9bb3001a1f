#include "platform/output_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "support/formats.h"
#include "support/scratch.h"

namespace varnex::test {
namespace {

namespace fs = std::filesystem;

class OutputDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(dir / "out"); }

    // Writes bytes through a temporary file and gives it the name.
    int put(OutputDirectory& out, const std::string& name, const std::string& text) {
        std::string temp;
        const int fd = out.create_temporary(temp);
        if (fd < 0) return -1;
        EXPECT_EQ(temp.rfind(".varnex-", 0), 0u) << temp;
        EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ::close(fd);
        return out.commit(temp, name);
    }

    ScratchDir dir;
};

TEST_F(OutputDirectoryTest, RemovesAnyCaseOfTheNameAndWritesUnderTheNameGiven) {
    write_file(dir / "out/bstaf007.sgd", bytes_of("old"));
    OutputDirectory out(dir.path() + "\\OUT\\", nullptr);
    ASSERT_EQ(out.remove("BSTAF007.SGD"), 0);
    EXPECT_EQ(out.remove("BSTAF007.SGD"), -1);
    EXPECT_EQ(errno, ENOENT);
    ASSERT_EQ(put(out, "BSTAF007.SGD", "new!"), 0);
    EXPECT_EQ(dir.tree(), (std::vector<std::string>{"out/", "out/BSTAF007.SGD"}));
    EXPECT_EQ(read_file(dir / "out/BSTAF007.SGD"), bytes_of("new!"));
    struct stat st;
    ASSERT_EQ(::stat((dir / "out/BSTAF007.SGD").c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IWUSR, 0u);
}

// The names are read once; the program's own deletions and creations keep
// them current, so every later name in another case is still found.
TEST_F(OutputDirectoryTest, KeptNamesFollowTheProgramsOwnChanges) {
    for (int i = 0; i < 300; ++i) write_file(dir / ("out/file" + std::to_string(i)), bytes_of("x"));
    OutputDirectory out(dir.path() + "\\OUT\\", nullptr);
    for (int i = 0; i < 300; ++i) {
        const std::string name = "FILE" + std::to_string(i);
        ASSERT_EQ(out.remove(name), 0) << name;
        ASSERT_EQ(put(out, name, "y"), 0) << name;
    }
    // A name planted by someone else meanwhile is seen too.
    write_file(dir / "out/late", bytes_of("x"));
    EXPECT_EQ(out.remove("LATE"), 0);
    EXPECT_EQ(dir.tree().size(), 301u);
}

// A link planted under the final name is replaced, never followed.
TEST_F(OutputDirectoryTest, CommitReplacesALinkWithoutFollowingIt) {
    write_file(dir / "outside", bytes_of("keep"));
    fs::create_symlink(dir / "outside", dir / "out/BSTAF007");
    OutputDirectory out(dir.path() + "\\OUT\\", nullptr);
    ASSERT_EQ(put(out, "BSTAF007", "data"), 0);
    EXPECT_FALSE(fs::is_symlink(dir / "out/BSTAF007"));
    EXPECT_EQ(read_file(dir / "out/BSTAF007"), bytes_of("data"));
    EXPECT_EQ(read_file(dir / "outside"), bytes_of("keep"));
}

TEST_F(OutputDirectoryTest, DiscardLeavesNothing) {
    OutputDirectory out(dir.path() + "\\OUT\\", nullptr);
    std::string temp;
    const int fd = out.create_temporary(temp);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(fs::exists(dir / ("out/" + temp)));
    ::close(fd);
    out.discard(temp);
    EXPECT_EQ(dir.tree(), (std::vector<std::string>{"out/"}));
}

TEST_F(OutputDirectoryTest, AMissingDirectoryHasNothingToRemoveAndTakesNoFile) {
    OutputDirectory out(dir.path() + "\\MISSING\\", nullptr);
    EXPECT_EQ(out.remove("A"), -1);
    EXPECT_EQ(errno, ENOENT);
    std::string temp;
    EXPECT_EQ(out.create_temporary(temp), -1);
    EXPECT_EQ(errno, ENOENT);

    write_file(dir / "plain", bytes_of("file"));
    OutputDirectory not_a_dir(dir.path() + "\\PLAIN\\", nullptr);
    EXPECT_EQ(not_a_dir.remove("A"), -1);
    EXPECT_EQ(errno, ENOTDIR);
}

}  // namespace
}  // namespace varnex::test
