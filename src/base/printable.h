// Text from outside the program never drives the terminal: a command-line
// word, a file name on the host, a name from container data or a reason is
// shown with every byte that a terminal could take for a control as '?'.
#pragma once
#include <string>
#include <string_view>

#include "base/text_mode.h"

namespace varnex {

// The text as the mode reads it, each control shown as '?'.
// - Bytes mode, Shift-JIS: a control byte (below 0x20, or 0x7F), and a byte
//   0x80 to 0x9F that does not begin a double-byte character (a C1 control
//   on a terminal that reads 8-bit controls), become '?'; every other byte
//   stays, so the columns line up as with the raw text.
// - UTF-8 mode: each valid UTF-8 character stays, except the controls (C0,
//   DEL and C1), which become '?'; each byte that is no part of a valid
//   character becomes '?' too.
// Names from container data in UTF-8 mode are CP932, not host text: they
// are shown by shown_name (platform/text.h).
std::string printable(std::string_view text, TextMode mode);

}  // namespace varnex
