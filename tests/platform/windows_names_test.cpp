// The Windows rules of names and free space, as the platform layer gives
// them to the output writer.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "output/output_file.h"
#include "platform/free_space.h"
#include "platform/host_names.h"
#include "platform/output_directory.h"
#include "platform/win32/wide.h"
#include "support/scratch.h"

namespace varnex {
namespace {

TEST(WindowsNames, RefusedAndAcceptedNames) {
    struct Case {
        std::string name;
        bool refused;
    };
    const Case cases[] = {
        {"A<B", true}, {"A>B", true}, {"A\"B", true}, {"A|B", true}, {"A?B", true}, {"A*B", true},
        {"A\x01" "B", true}, {std::string("A\x1f"), true}, {"NAME ", true}, {"NAME.", true}, {"CON", true},
        {"con", true}, {"CON.TXT", true}, {"con.tar.gz", true}, {"CON .X", true}, {"NUL", true}, {"AUX", true},
        {"PRN", true}, {"COM1", true}, {"COM9.SGD", true}, {"LPT1", true}, {"lpt9", true},
        // Near misses stay accepted.
        {"CONS", false}, {"XCON", false}, {"COM0", false}, {"COM10", false}, {"LPT", false}, {"NUL_", false},
        {"A.B C", false}, {".HIDDEN", false}, {"A\x7f", false}, {"\x83\x7c", false}, {"\x95\x5c", false},
        {"ASTAF000.SGD", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform_refuses_name(c.name), c.refused);
        EXPECT_EQ(is_unsafe_output_name(c.name), c.refused);
    }
}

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
