#include "base/sjis.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnex {
namespace {

// Character lengths found by walking the text from its start.
std::vector<size_t> walk(std::string_view s) {
    std::vector<size_t> lengths;
    for (size_t i = 0; i < s.size(); i += lengths.back()) lengths.push_back(sjis_char_length(s, i));
    return lengths;
}

TEST(Sjis, WalkPairsLeadAndTrailBytesOnly) {
    struct Case {
        std::string text;
        std::vector<size_t> lengths;
    } cases[] = {
        {"AB", {1, 1}},
        {"\x95\x5C", {2}},                      // backslash as a second byte
        {"\x81\x40\x9F\xFC\xE0\x7E\xFC\x80", {2, 2, 2, 2}},  // range ends
        {"\x81\x7F", {1, 1}},                   // 0x7F is no trail byte
        {"\x81\xFD", {1, 1}},
        {"\x81\x3F", {1, 1}},
        {"\x81/", {1, 1}},
        {"\x81", {1}},                          // lead byte at the end
        {"\x80\x5C\xA0\x5C\xDF\x5C\xFD\x5C", {1, 1, 1, 1, 1, 1, 1, 1}},  // not lead bytes
        {"\x81\x81\x5C", {2, 1}},               // a lead-range second byte leads nothing
        {"\x81\x81\x81\x5C", {2, 2}},
    };
    for (const Case& c : cases) EXPECT_EQ(walk(c.text), c.lengths) << testing::PrintToString(c.text);
}

TEST(Sjis, SeparatorIsASingleByteSlashOrBackslash) {
    EXPECT_TRUE(is_separator_char("\\", 0, 1));
    EXPECT_TRUE(is_separator_char("/", 0, 1));
    EXPECT_FALSE(is_separator_char(":", 0, 1));
    EXPECT_FALSE(is_separator_char("A", 0, 1));
    EXPECT_FALSE(is_separator_char("\x95\x5C", 0, 2));
}

}  // namespace
}  // namespace varnex
