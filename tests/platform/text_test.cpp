#include "platform/text.h"

#include <gtest/gtest.h>

#include <string>

namespace varnex {
namespace {

TEST(Text, NamesFromDataShownInEachMode) {
    struct Case {
        std::string dos;
        std::string bytes;
        std::string utf8;
    } cases[] = {
        {"BSTAF007.SGD", "BSTAF007.SGD", "BSTAF007.SGD"},
        {"\x83\x5C\x81\x5B\x83\x58", "\x83\x5C\x81\x5B\x83\x58", "ソース"},  // 0x5C as a second byte
        {"a\\~", "a\\~", "a\\~"},     // CP932: backslash and tilde, not yen and overline
        {"\xB1\xB2", "\xB1\xB2", "ｱｲ"},  // half-width katakana, one column each
        {"A\x1B[2J\x7F", "A?[2J?", "A?[2J?"},
        {"\x83\x80\x83", "\x83\x80\x83", "ム?"},  // a lead byte alone at the end
        {"\x80\xA0\xFD", "\x80\xA0\xFD", "???"},  // bytes that are no character, or a C1 control
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shown_name(c.dos, TextMode::bytes), c.bytes) << c.dos;
        EXPECT_EQ(shown_name(c.dos, TextMode::utf8), c.utf8) << c.dos;
    }
}

TEST(Text, HostNamesAreConvertedOnlyWhenTheWholeNameConverts) {
    EXPECT_EQ(host_name("\x83\x5C.TXT", TextMode::utf8), "ソ.TXT");
    EXPECT_EQ(host_name("\x83\x5C.TXT", TextMode::bytes), "\x83\x5C.TXT");
    EXPECT_EQ(host_name("\x83\x80\x83.BIN", TextMode::utf8), "\x83\x80\x83.BIN");
}

}  // namespace
}  // namespace varnex
