/*
 * Checks which directory OutputDirectory measures for its free space, and that the figure comes
 * back whole. Before each test the fixture builds a small scratch tree and clears two globals, in
 * which a recording query notes the path it was given and how often it ran. The table of cases
 * relies on that query alone; the last test passes none, so the real file system answers and only
 * the sign of the figure can be checked.
 */
#include "platform/free_space.h"

#include "platform/output_directory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/formats.h"
#include "support/scratch.h"

namespace varnex::test {
namespace {

namespace fs = std::filesystem;

std::string g_asked;
int g_calls = 0;

int64_t recording_query(const std::string& host_dir) {
    g_asked = host_dir;
    ++g_calls;
    return 123456789012LL;  // past 32 bits on purpose
}

class FreeSpace : public ::testing::Test {
protected:
    void SetUp() override {
        g_asked.clear();
        g_calls = 0;
        fs::create_directories(dir / "out");
        write_file(dir / "plain.txt", bytes_of("not a directory"));
    }
    ScratchDir dir;
};

TEST_F(FreeSpace, MeasuresTheDirectoryOrItsNearestExistingAncestor) {
    struct Case {
        std::string dos_dir;
        std::string measured;
    } cases[] = {
#ifdef _WIN32
        // The drive letter names a real drive, and the text keeps its own
        // spelling and separators: the file system matches them.
        {dir.path() + "/OUT\\", dir.path() + "/OUT"},
        {dir.path() + "/out", dir / "out"},
        {dir.path() + "\\OUT\\NEW\\DEEPER\\", dir.path() + "\\OUT"},
        {dir.path() + "\\MISSING\\", dir.path()},
        {dir.path() + "\\PLAIN.TXT\\", dir.path()},
        {"", "."},
        {"A:", "A:"},
        {"NO_SUCH_DIR_HERE\\", "."},
        {"\\", "\\"},
#else
        {"C:" + dir.path() + "/OUT\\", dir / "out"},
        {dir.path() + "/out", dir / "out"},
        {dir.path() + "\\OUT\\NEW\\DEEPER\\", dir / "out"},
        {dir.path() + "\\MISSING\\", dir.path()},
        {dir.path() + "\\PLAIN.TXT\\", dir.path()},  // a file of that name is no directory
        {"", "."},
        {"A:", "."},
        {"NO_SUCH_DIR_HERE\\", "."},
        {"\\", "/"},
#endif
    };
    for (const Case& c : cases) {
        // SetUp runs once for the whole table, so the count has to start again for each case.
        g_calls = 0;
        EXPECT_EQ(OutputDirectory(c.dos_dir, recording_query).free_space(), 123456789012LL) << c.dos_dir;
        // The search for an existing ancestor ends before the query is asked: OUT\NEW\DEEPER gives
        // one call, not one for each level tried.
        EXPECT_EQ(g_calls, 1) << c.dos_dir;
        EXPECT_EQ(g_asked, c.measured) << c.dos_dir;
    }
}

TEST_F(FreeSpace, WithoutAQueryTheFileSystemIsMeasured) {
    EXPECT_GT(OutputDirectory(dir.path() + "\\OUT\\MISSING\\", nullptr).free_space(), 0);
    EXPECT_GT(OutputDirectory(dir.path() + "\\OUT\\", nullptr).free_space(), 0);
    EXPECT_EQ(g_calls, 0);

    EXPECT_GT(statvfs_free_space(dir.path()), 0);
    // Unlike OutputDirectory, this call does not climb to an existing parent: a missing path or an
    // empty one gives -1.
    EXPECT_EQ(statvfs_free_space(dir / "missing"), -1);
    EXPECT_EQ(statvfs_free_space(""), -1);
}

}  // namespace
}  // namespace varnex::test
