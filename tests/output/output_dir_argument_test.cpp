#include "output/output_dir_argument.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/scratch.h"

namespace varnex::test {
namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

TEST(OutputDir, NormalisesTheArgument) {
    struct Case {
        std::optional<std::string> argument;  // nullopt: no argument
        std::string directory;
    } cases[] = {
        {std::nullopt, ""},
        {"", ""},
        {"a", "A\\"},
        {"a:", "A:"},
        {"z:", "Z:"},
        {"c:\\out", "C:\\OUT\\"},
        {"C:\\OUT\\", "C:\\OUT\\"},
        {"c:out", "C:OUT\\"},
        {"out", "OUT\\"},
        {"\\", "\\"},
        {"AB:", "AB:\\"},  // the colon is not the second character
        {"OUT/", "OUT/\\"},  // only a backslash counts as a trailing separator
        // Double-byte characters stay whole: 表 (95 5C) ends in no separator,
        // テ (83 65) is no letter e, ソ\ (83 5C 5C) ends in one.
        {"out\\\x95\x5C", "OUT\\\x95\x5C\\"},
        {"\x83\x65\x83\x58\x83\x67", "\x83\x65\x83\x58\x83\x67\\"},
        {"a:\\\x83\x5C\\", "A:\\\x83\x5C\\"},
    };
    for (const Case& c : cases) {
        ConsoleReporter reporter;
        CaptureStdout();
        const std::optional<std::string> directory = prepare_output_dir(reporter, c.argument);
        const std::string out = GetCapturedStdout();
        const std::string shown = c.argument.value_or("(none)");
        ASSERT_TRUE(directory) << shown;
        EXPECT_EQ(*directory, c.directory) << shown;
        EXPECT_EQ(out, "") << shown;
    }
}

TEST(OutputDir, TextOfTheHostsCharacterSetHasNoDoubleByteCharacters) {
    ConsoleReporter reporter;
    // UTF-8: every byte is a character of its own; 0x5C always separates.
    EXPECT_EQ(prepare_output_dir(reporter, std::string_view("~/画像"), TextMode::utf8), "~/画像\\");
    EXPECT_EQ(prepare_output_dir(reporter, std::string_view("\x95\x5C"), TextMode::utf8), "\x95\x5C");
    EXPECT_EQ(prepare_output_dir(reporter, std::string_view("\x83\x65t"), TextMode::utf8), "\x83\x45T\\");
}

TEST(OutputDir, RefusesADrivePartThatIsNoLetter) {
    for (const char* argument : {"1:", "1:\\OUT", "@:", "[:", "`:", "{:", "\x82:"}) {
        ConsoleReporter reporter;
        CaptureStdout();
        EXPECT_FALSE(prepare_output_dir(reporter, std::string_view(argument))) << argument;
        EXPECT_EQ(GetCapturedStdout(), sjis("ドライブ名が不正です") + "\n") << argument;
    }
}

}  // namespace
}  // namespace varnex::test
