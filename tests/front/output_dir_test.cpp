/*
 * Runs prepare_output_dir over tables of arguments and checks its three results together: the
 * normalised directory text, the drive number left in the global g_out_drive, and what is printed
 * on standard output.
 */
#include "front/output_dir.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/scratch.h"

namespace varnex::test {
namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

class OutputDir : public ::testing::Test {
protected:
    // The drive number is a global, so it is put back to 0 lest one test's drive reach the next.
    void TearDown() override { g_out_drive = 0; }
};

TEST_F(OutputDir, NormalisesTheArgumentAndTakesTheDrive) {
    struct Case {
        std::optional<std::string> argument;  // nullopt: no argument
        std::string directory;
        // 0 without a drive letter, else 1 for A to 26 for Z, in either case: "c:out" gives 3.
        int drive;
    } cases[] = {
        {std::nullopt, "", 0},
        {"", "", 0},
        {"a", "A\\", 0},
        {"a:", "A:", 1},
        {"z:", "Z:", 26},
        {"c:\\out", "C:\\OUT\\", 3},
        {"C:\\OUT\\", "C:\\OUT\\", 3},
        {"c:out", "C:OUT\\", 3},
        {"out", "OUT\\", 0},
        {"\\", "\\", 0},
        {"AB:", "AB:\\", 0},  // the colon is not the second character
        {"OUT/", "OUT/\\", 0},  // only a backslash counts as a trailing separator
        {"~/画像", "~/画像\\", 0},
        // Only the last byte is looked at: 0x95 0x5C already ends in a backslash.
        {"out\\\x95\x5C", "OUT\\\x95\x5C", 0},
    };
    for (const Case& c : cases) {
        // Neither 99 nor "left over" is an expected result, so a call that leaves either one unset
        // fails, even for a null or empty argument.
        g_out_drive = 99;
        std::string directory = "left over";
        CaptureStdout();
        const bool ok = prepare_output_dir(c.argument ? c.argument->c_str() : nullptr, directory);
        const std::string out = GetCapturedStdout();
        const std::string shown = c.argument.value_or("(none)");
        EXPECT_TRUE(ok) << shown;
        EXPECT_EQ(directory, c.directory) << shown;
        EXPECT_EQ(g_out_drive, c.drive) << shown;
        EXPECT_EQ(out, "") << shown;
    }
}

TEST_F(OutputDir, RefusesADrivePartThatIsNoLetter) {
    // @ and [ are the neighbours of A and Z in ASCII, ` and { those of a and z, so a range check
    // off by one shows.
    for (const char* argument : {"1:", "1:\\OUT", "@:", "[:", "`:", "{:", "\x82:"}) {
        std::string directory;
        CaptureStdout();
        EXPECT_FALSE(prepare_output_dir(argument, directory)) << argument;
        EXPECT_EQ(GetCapturedStdout(), sjis("ドライブ名が不正です") + "\n") << argument;
    }
}

}  // namespace
}  // namespace varnex::test
