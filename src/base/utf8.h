// UTF-8 character boundaries, for texts of the host (a command-line word or
// a file name in a UTF-8 locale) that may hold any bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace varnex {

// Length of the valid UTF-8 character that starts at byte i (1 to 4), or 0
// when the bytes there are none: a stray continuation byte, a sequence cut
// short, an overlong form, a surrogate, or a code point above U+10FFFF.
inline size_t utf8_char_length(std::string_view s, size_t i) {
    const auto at = [&](size_t k) { return static_cast<uint8_t>(s[i + k]); };
    const uint8_t b0 = at(0);
    if (b0 < 0x80) return 1;
    size_t len;
    uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        if (b0 == 0xE0) low = 0xA0;   // overlong
        if (b0 == 0xED) high = 0x9F;  // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        if (b0 == 0xF0) low = 0x90;   // overlong
        if (b0 == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
        return 0;
    }
    if (i + len > s.size()) return 0;
    if (at(1) < low || at(1) > high) return 0;
    for (size_t k = 2; k < len; ++k)
        if (at(k) < 0x80 || at(k) > 0xBF) return 0;
    return len;
}

// Whether the valid UTF-8 character c is a control: C0, DEL or C1 (U+0080
// to U+009F, C2 80 to C2 9F).
inline bool is_utf8_control(std::string_view c) {
    const auto b0 = static_cast<uint8_t>(c[0]);
    if (c.size() == 1) return b0 < 0x20 || b0 == 0x7F;
    return c.size() == 2 && b0 == 0xC2 && static_cast<uint8_t>(c[1]) < 0xA0;
}

}  // namespace varnex
