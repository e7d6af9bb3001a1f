/*
 * Compares printable() with a table of raw strings and the text expected for each, byte for byte.
 */
#include "platform/printable.h"

#include <gtest/gtest.h>

#include <string>

namespace varnex {
namespace {

TEST(Printable, ShowsControlBytesAsQuestionMarksAndKeepsTheLength) {
    struct Case {
        std::string raw, shown;
    } cases[] = {
        {"ASTAF013.SGD", "ASTAF013.SGD"},
        {std::string("A\0B", 3), "A?B"},
        {"\x01\x1F\x7F\x1B[2J\t\n\r", "???" "?[2J???"},
        {" ~\x80\x95\x5C\xFF", " ~\x80\x95\x5C\xFF"},  // printable ends and high bytes stay
        {"", ""},
    };
    // PrintToString escapes the raw control bytes, so a failure message stays readable.
    for (const Case& c : cases) EXPECT_EQ(printable(c.raw), c.shown) << testing::PrintToString(c.raw);
}

}  // namespace
}  // namespace varnex
