// Text on this host: the character set of the user's locale decides how the
// DOS texts are shown and how names from container data become file names.
// Bytes mode (the C locale and Shift-JIS locales) writes every byte as the
// DOS tool did; UTF-8 mode converts the Shift-JIS (CP932) texts. Every
// other locale is taken in bytes mode.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "base/text_mode.h"

namespace varnex {

// Takes LC_CTYPE from the environment (only that category: the C library's
// error texts stay those of the C locale) and its character set.
TextMode text_mode_from_locale();

// A name from container data as it is shown: in bytes mode its bytes, each
// control byte (C0, DEL, and C1: a byte 0x80 to 0x9F that begins no
// double-byte character) as '?'; in UTF-8 mode each character converted from CP932,
// and each byte that does not convert, and each control character (C0, DEL,
// C1), as '?'. Either way one column per byte of the name: a double-byte
// character takes two, as on the DOS screen.
std::string shown_name(std::string_view dos_name, TextMode mode);

// A name from container data as UTF-8 text for a document that carries any
// character (JSON): each CP932 character converted, each byte that does not
// convert as U+FFFD; control characters stay as they are.
std::string utf8_text(std::string_view dos_name);

// A text from outside the data (a command-line word) as UTF-8 for such a
// document: in bytes mode read as CP932, as utf8_text reads a name; in
// UTF-8 mode the text itself, each byte that is no part of a valid UTF-8
// character as U+FFFD.
std::string utf8_of_text(std::string_view text, TextMode mode);

// Whether utf8_of_text keeps all of the text: its result converts back to
// exactly these bytes.
bool utf8_of_text_is_exact(std::string_view text, TextMode mode);

// The host file name of a name from container data: in bytes mode its
// bytes; in UTF-8 mode the name converted from CP932 when all of it
// converts, else its raw bytes.
std::string host_name(std::string_view dos_name, TextMode mode);

// The name from container data whose host file name (as host_name makes it)
// is host: in bytes mode host itself; in UTF-8 mode the CP932 text of it,
// or its raw bytes when host is what host_name keeps of raw bytes. None when
// no name has that host file name.
std::optional<std::string> dos_name_of(std::string_view host, TextMode mode);

}  // namespace varnex
