// Shift-JIS character boundaries. A byte is the second byte of a double-byte
// character when it follows a lead byte (0x81-0x9F, 0xE0-0xFC) that is not
// itself a second byte, and lies in the trail range (0x40-0x7E, 0x80-0xFC).
// A lead byte followed by anything else stands alone. '/' and ':' are never
// trail bytes; the backslash (0x5C) can be one.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace varnex {

inline bool is_sjis_lead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
inline bool is_sjis_trail(uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// Length of the character that starts at byte i: 2 for a lead byte followed
// by a trail byte, else 1. Walk a text from its start with it. A text of the
// host's own character set (pairs false) is walked byte by byte: there no
// byte of a character is a separator or a letter.
inline size_t sjis_char_length(std::string_view s, size_t i, bool pairs = true) {
    if (pairs && i + 1 < s.size() && is_sjis_lead(static_cast<uint8_t>(s[i])) &&
        is_sjis_trail(static_cast<uint8_t>(s[i + 1])))
        return 2;
    return 1;
}

// Whether the character of length len at byte i is a path separator: a
// single-byte backslash or slash.
inline bool is_separator_char(std::string_view s, size_t i, size_t len) {
    return len == 1 && (s[i] == '\\' || s[i] == '/');
}

}  // namespace varnex
