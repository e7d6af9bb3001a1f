// The Windows measure of free space, as the platform layer gives it to the
// output writer.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/free_space.h"
#include "platform/output_directory.h"
#include "platform/win32/wide.h"
#include "support/scratch.h"

namespace varnex {
namespace {

TEST(WindowsFreeSpace, MeasuresTheNearestExistingDirectory) {
    test::ScratchDir dir;
    std::string base = dir.path();
    for (char& ch : base)
        if (ch == '/') ch = '\\';
    const std::string missing = base + "\\missing\\deeper";
    EXPECT_EQ(nearest_existing_dir(missing), base);
    EXPECT_EQ(nearest_existing_dir(base + "\\"), base);
    EXPECT_EQ(nearest_existing_dir(base.substr(0, 2) + "\\no-such-dir-here"), base.substr(0, 3));

    ULARGE_INTEGER direct;
    ASSERT_TRUE(::GetDiskFreeSpaceExW(win32::widen(base).c_str(), &direct, nullptr, nullptr));
    ASSERT_GT(direct.QuadPart, 0u);
    // GetDiskFreeSpaceExW fails on the missing directory itself: the figure
    // can only come from the walk up.
    OutputDirectory out(missing + "\\", nullptr);
    EXPECT_GT(out.free_space(), 0);
    EXPECT_GT(statvfs_free_space(base), 0);
}

}  // namespace
}  // namespace varnex
