// The two conversions of text that the host does for the program, and the
// locale's choice of text mode (declared in text.h). POSIX takes them from
// the C library's iconv, Windows from its own CP932 table.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace varnex {

// One character of CP932 (one byte, or a lead and a trail byte) as UTF-8.
// CP932, not SHIFT_JIS: it keeps 0x5C and 0x7E as backslash and tilde. None
// when it does not convert.
std::optional<std::string> cp932_char_to_utf8(std::string_view c);

// UTF-8 text converted to CP932 as a whole; none when a character has no
// CP932 form or the text is no UTF-8.
std::optional<std::string> utf8_to_cp932(std::string_view utf8);

}  // namespace varnex
