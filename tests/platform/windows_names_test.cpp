// The names that Windows refuses, a rule that every host's build holds, and
// that the Windows build applies to its output names.
#include "platform/windows_names.h"

#include <gtest/gtest.h>

#include <string>

#include "output/output_file.h"
#include "platform/host_names.h"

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
        EXPECT_EQ(windows_refuses_name(c.name), c.refused);
#ifdef _WIN32
        // The Windows build refuses them as output names.
        EXPECT_EQ(platform_refuses_name(c.name), c.refused);
        EXPECT_EQ(is_unsafe_output_name(c.name), c.refused);
#endif
    }
}

}  // namespace
}  // namespace varnex
