/*
 * Captures what print_progress writes for a name and two sizes and compares the whole line,
 * padding and newline included.
 */
#include "drivers/progress.h"

#include <gtest/gtest.h>

#include <string>


namespace varnex {
namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

TEST(Progress, NameFillsFifteenColumnsThenTheSizes) {
    // The name is padded to 15 bytes and a space follows: ASTAQ012 takes 8 bytes, 7 of padding and
    // the space. Equal sizes are printed once. In the last row the bytes 1B and 07 each become a
    // question mark, so the width stays the same.
    struct Case {
        std::string name;
        int32_t stored, size;
        std::string line;
    } cases[] = {
        {"ASTAQ012", 300, 300, "ASTAQ012        300\n"},
        {"ASTAF013.SGD", 409, 640, "ASTAF013.SGD    409 -> 640\n"},
        {"TITLE.KT2", 640, 409, "TITLE.KT2       640 -> 409\n"},  // stored size first, whatever the order
        {"PALETTE.PAL", 8194, 8194, "PALETTE.PAL     8194\n"},
        {"FIFTEEN_CHARS.X", 0, 0, "FIFTEEN_CHARS.X 0\n"},
        {"A_NAME_LONGER_THAN_15.TXT", 1, 2, "A_NAME_LONGER_THAN_15.TXT 1 -> 2\n"},  // never cut
        {"", 7, 7, "                7\n"},
        {"BIG", 2147483647, 2147483647, "BIG             2147483647\n"},
        // Columns count bytes: a double-byte character takes two.
        {"\x83\x65.SGD", 5, 5, "\x83\x65.SGD          5\n"},
        {"A\x1B[2J\x07", 1, 1, "A?[2J?          1\n"},
    };
    for (const Case& c : cases) {
        CaptureStdout();
        print_progress(c.name, c.stored, c.size);
        EXPECT_EQ(GetCapturedStdout(), c.line) << testing::PrintToString(c.name);
    }
}

}  // namespace
}  // namespace varnex
