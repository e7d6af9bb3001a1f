// What every Windows variant of the platform layer shares: a DOS text made a
// UTF-16 path at the last moment, and the C library's error numbers for the
// system's error codes.
#pragma once
#include <string>
#include <string_view>

#include "base/text_mode.h"

namespace varnex::win32 {

// A text of CP932 (TextMode::bytes) or of UTF-8 as UTF-16. CP932 keeps 0x5C
// as the backslash and reads it as a second byte where it is one, so that the
// whole text converts at once; a byte that does not convert becomes the
// system's default character, which names no file of this run.
std::wstring widen(std::string_view text, TextMode mode = TextMode::bytes);

// UTF-16 back to CP932 or UTF-8.
std::string narrow(std::wstring_view text, TextMode mode = TextMode::bytes);

// The errno value for a Windows error code (GetLastError), so that messages
// give the C library's texts as for every other failure.
int errno_from_error(unsigned long error);

// Sets errno from GetLastError(); returns -1 for a caller's return.
int fail_from_last_error();

}  // namespace varnex::win32
