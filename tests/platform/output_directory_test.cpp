#include "platform/output_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "support/formats.h"
#include "support/scratch.h"

namespace varnex::test {
namespace {

namespace fs = std::filesystem;

// Each case runs with both kinds of temporary file: unnamed where the host
// has them, and named, as on file systems without them.
class OutputDirectoryTest : public ::testing::TestWithParam<TemporaryFiles> {
protected:
    void SetUp() override { fs::create_directories(dir / "out"); }

    OutputDirectory open(const std::string& dos_dir) { return OutputDirectory(dos_dir, nullptr, TextMode::bytes, GetParam()); }

    // Writes bytes through a temporary file and gives it the name.
    int put(OutputDirectory& out, const std::string& name, const std::string& text) {
        PendingFile file;
        if (out.create_temporary(file) != 0) return -1;
        if (GetParam() == TemporaryFiles::named) {
            EXPECT_EQ(file.temp_name.rfind(".varnex-", 0), 0u) << file.temp_name;
        }
        EXPECT_EQ(::write(file.fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        return out.commit(file, name);
    }

    ScratchDir dir;
};

INSTANTIATE_TEST_SUITE_P(Temporaries, OutputDirectoryTest,
                         ::testing::Values(TemporaryFiles::unnamed_where_possible, TemporaryFiles::named),
                         [](const auto& info) {
                             return info.param == TemporaryFiles::named ? std::string("Named")
                                                                        : std::string("Unnamed");
                         });

TEST_P(OutputDirectoryTest, RemovesAnyCaseOfTheNameAndWritesUnderTheNameGiven) {
    write_file(dir / "out/bstaf007.sgd", bytes_of("old"));
    OutputDirectory out = open(dir.path() + "\\OUT\\");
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
TEST_P(OutputDirectoryTest, KeptNamesFollowTheProgramsOwnChanges) {
    for (int i = 0; i < 300; ++i) write_file(dir / ("out/file" + std::to_string(i)), bytes_of("x"));
    OutputDirectory out = open(dir.path() + "\\OUT\\");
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

// With the names read, the exact spelling still goes first (here not the
// smallest), then the others one by one, and a name held in no case is not
// there.
TEST_P(OutputDirectoryTest, KeptNamesRemoveTheExactSpellingFirst) {
    write_file(dir / "out/bstaf007.sgd", bytes_of("lower"));
    write_file(dir / "out/BSTAF007.SGD", bytes_of("upper"));
    OutputDirectory out = open(dir.path() + "\\OUT\\");
    EXPECT_EQ(out.remove("NONE"), -1);  // reads the names
    EXPECT_EQ(errno, ENOENT);
    ASSERT_EQ(out.remove("bstaf007.sgd"), 0);
    EXPECT_EQ(dir.tree(), (std::vector<std::string>{"out/", "out/BSTAF007.SGD"}));
    ASSERT_EQ(out.remove("bstaf007.sgd"), 0);
    EXPECT_EQ(dir.tree(), (std::vector<std::string>{"out/"}));
    EXPECT_EQ(out.remove("BSTAF007.SGD"), -1);
    EXPECT_EQ(errno, ENOENT);
}

// A link planted under the final name is replaced, never followed.
TEST_P(OutputDirectoryTest, CommitReplacesALinkWithoutFollowingIt) {
    write_file(dir / "outside", bytes_of("keep"));
    fs::create_symlink(dir / "outside", dir / "out/BSTAF007");
    OutputDirectory out = open(dir.path() + "\\OUT\\");
    ASSERT_EQ(put(out, "BSTAF007", "data"), 0);
    EXPECT_FALSE(fs::is_symlink(dir / "out/BSTAF007"));
    EXPECT_EQ(read_file(dir / "out/BSTAF007"), bytes_of("data"));
    EXPECT_EQ(read_file(dir / "outside"), bytes_of("keep"));
}

// A file in the making stands under no output name; discarded, or ended
// with its record, it leaves nothing.
TEST_P(OutputDirectoryTest, DiscardLeavesNothing) {
    OutputDirectory out = open(dir.path() + "\\OUT\\");
    {
        PendingFile file;
        ASSERT_EQ(out.create_temporary(file), 0);
        ASSERT_GE(file.fd, 0);
        const std::vector<std::string> in_making =
            GetParam() == TemporaryFiles::named ? std::vector<std::string>{"out/", "out/" + file.temp_name}
                                                : std::vector<std::string>{"out/"};
        EXPECT_EQ(dir.tree(), in_making);
        out.discard(file);
        EXPECT_EQ(file.fd, -1);
    }
    EXPECT_EQ(dir.tree(), (std::vector<std::string>{"out/"}));
    if (GetParam() == TemporaryFiles::named) return;
    {
        PendingFile file;
        ASSERT_EQ(out.create_temporary(file), 0);
        EXPECT_EQ(file.temp_name, "");
    }
    EXPECT_EQ(dir.tree(), (std::vector<std::string>{"out/"}));
}

// A name taken between the deletion and the commit (by a link, say) is
// replaced; the link is not followed.
TEST_P(OutputDirectoryTest, ANameTakenWhileTheFileIsWrittenIsReplaced) {
    write_file(dir / "outside", bytes_of("keep"));
    OutputDirectory out = open(dir.path() + "\\OUT\\");
    EXPECT_EQ(out.remove("BSTAF007"), -1);
    PendingFile file;
    ASSERT_EQ(out.create_temporary(file), 0);
    ASSERT_EQ(::write(file.fd, "data", 4), 4);
    fs::create_symlink(dir / "outside", dir / "out/BSTAF007");
    ASSERT_EQ(out.commit(file, "BSTAF007"), 0);
    EXPECT_EQ(file.fd, -1);
    EXPECT_FALSE(fs::is_symlink(dir / "out/BSTAF007"));
    EXPECT_EQ(read_file(dir / "out/BSTAF007"), bytes_of("data"));
    EXPECT_EQ(read_file(dir / "outside"), bytes_of("keep"));
    EXPECT_EQ(dir.tree(), (std::vector<std::string>{"out/", "out/BSTAF007", "outside"}));
}

// A commit that must not replace: a name taken (by a file, or by a link,
// which is not followed) stays as it was and the new file leaves nothing;
// a free name is taken.
TEST_P(OutputDirectoryTest, AnOnlyNewCommitLeavesATakenNameAsItWas) {
    write_file(dir / "out/MANIFEST", bytes_of("theirs"));
    write_file(dir / "outside", bytes_of("keep"));
    fs::create_symlink(dir / "outside", dir / "out/LINKED");
    OutputDirectory out = open(dir.path() + "\\OUT\\");
    for (const char* name : {"MANIFEST", "LINKED", "FREE"}) {
        SCOPED_TRACE(name);
        PendingFile file;
        ASSERT_EQ(out.create_temporary(file), 0);
        ASSERT_EQ(::write(file.fd, "ours", 4), 4);
        const bool free = std::string(name) == "FREE";
        errno = 0;
        EXPECT_EQ(out.commit(file, name, Naming::only_new), free ? 0 : -1);
        if (!free) {
            EXPECT_EQ(errno, EEXIST);
        }
        EXPECT_EQ(file.fd, -1);
    }
    EXPECT_EQ(read_file(dir / "out/MANIFEST"), bytes_of("theirs"));
    EXPECT_TRUE(fs::is_symlink(dir / "out/LINKED"));
    EXPECT_EQ(read_file(dir / "outside"), bytes_of("keep"));
    EXPECT_EQ(read_file(dir / "out/FREE"), bytes_of("ours"));
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir / "out")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"FREE", "LINKED", "MANIFEST"}));
}

TEST_P(OutputDirectoryTest, AMissingDirectoryHasNothingToRemoveAndTakesNoFile) {
    OutputDirectory out = open(dir.path() + "\\MISSING\\");
    EXPECT_EQ(out.remove("A"), -1);
    EXPECT_EQ(errno, ENOENT);
    PendingFile file;
    EXPECT_EQ(out.create_temporary(file), -1);
    EXPECT_EQ(errno, ENOENT);

    write_file(dir / "plain", bytes_of("file"));
    OutputDirectory not_a_dir = open(dir.path() + "\\PLAIN\\");
    EXPECT_EQ(not_a_dir.remove("A"), -1);
    EXPECT_EQ(errno, ENOTDIR);
}

}  // namespace
}  // namespace varnex::test
