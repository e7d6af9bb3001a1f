#include "platform/free_space.h"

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
    void TearDown() override { set_free_space_query(nullptr); }
    ScratchDir dir;
};

TEST_F(FreeSpace, MeasuresTheDirectoryOrItsNearestExistingAncestor) {
    set_free_space_query(recording_query);
    struct Case {
        std::string dos_dir;
        std::string measured;
    } cases[] = {
        {"C:" + dir.path() + "/OUT\\", dir / "out"},
        {dir.path() + "/out", dir / "out"},
        {dir.path() + "\\OUT\\NEW\\DEEPER\\", dir / "out"},
        {dir.path() + "\\MISSING\\", dir.path()},
        {dir.path() + "\\PLAIN.TXT\\", dir.path()},  // a file of that name is no directory
        {"", "."},
        {"A:", "."},
        {"NO_SUCH_DIR_HERE\\", "."},
        {"\\", "/"},
    };
    for (const Case& c : cases) {
        g_calls = 0;
        EXPECT_EQ(output_free_space(c.dos_dir), 123456789012LL) << c.dos_dir;
        EXPECT_EQ(g_calls, 1) << c.dos_dir;
        EXPECT_EQ(g_asked, c.measured) << c.dos_dir;
    }
}

TEST_F(FreeSpace, NullQueryRestoresTheFileSystemMeasure) {
    set_free_space_query(recording_query);
    set_free_space_query(nullptr);
    EXPECT_GT(output_free_space(dir.path() + "\\OUT\\MISSING\\"), 0);
    EXPECT_EQ(g_calls, 0);

    EXPECT_GT(statvfs_free_space(dir.path()), 0);
    EXPECT_EQ(statvfs_free_space(dir / "missing"), -1);
    EXPECT_EQ(statvfs_free_space(""), -1);
}

}  // namespace
}  // namespace varnex::test
