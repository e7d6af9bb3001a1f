#include "base/printable.h"

#include <gtest/gtest.h>

#include <string>

namespace varnex {
namespace {

// Each text from outside, as bytes mode (Shift-JIS) and UTF-8 mode show it.
TEST(Printable, ShowsEveryControlAsAQuestionMark) {
    struct Case {
        std::string raw, bytes, utf8;
    } cases[] = {
        {"ASTAF013.SGD", "ASTAF013.SGD", "ASTAF013.SGD"},
        {std::string("A\0B", 3), "A?B", "A?B"},
        {"\x01\x1F\x7F\x1B]0;x\x07\t\n\r", "???" "?]0;x????", "???" "?]0;x????"},
        // C1: a byte 0x80-0x9F alone is CSI and the like on an 8-bit
        // terminal; as a Shift-JIS lead byte with its trail it is a character
        // (ム is 83 80, ソ is 83 5C).
        {"\x9B" "31m.TXT", "?31m.TXT", "?31m.TXT"},
        {"\x83\x80\x83\x5C", "\x83\x80\x83\x5C", "???\\"},
        {"\x83\x80\x83", "\x83\x80?", "???"},  // a lead byte alone at the end
        {"\x80\x9F\x3A", "??:", "??:"},        // 0x80 begins nothing; 0x9F before ':' stands alone
        {"\xA0\xB1\xE0\x9B\xFD", "\xA0\xB1\xE0\x9B\xFD", "?????"},  // kana, a double-byte character, 0xFD
        // UTF-8: valid characters stay, C1 characters (C2 80 to C2 9F) and
        // bytes of no valid character do not.
        {"タイトル.TXT", "タイトル.TXT", "タイトル.TXT"},
        {"\xC2\x9B" "31m \xC2\xA0", "\xC2?31m \xC2\xA0", "?31m \xC2\xA0"},
        {"\xC0\xAF \xED\xA0\x80 \xF4\x90\x80\x80 \xE3\x81", "\xC0\xAF \xED\xA0? \xF4\x90?? \xE3\x81",
         "?? ??? ???? ??"},  // overlong, surrogate, past U+10FFFF, cut short
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(printable(c.raw, TextMode::bytes), c.bytes) << testing::PrintToString(c.raw);
        EXPECT_EQ(printable(c.raw, TextMode::utf8), c.utf8) << testing::PrintToString(c.raw);
    }
}

}  // namespace
}  // namespace varnex
