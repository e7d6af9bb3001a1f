// The character sets on Windows: the system's own CP932 table
// (MultiByteToWideChar with code page 932) instead of iconv.
#include <windows.h>

#include <string>

#include "platform/charset.h"

namespace varnex {

std::optional<std::string> cp932_char_to_utf8(std::string_view c) {
    wchar_t wide[2];
    const int n = ::MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, c.data(), static_cast<int>(c.size()), wide, 2);
    if (n <= 0) return std::nullopt;
    char out[8];
    const int m = ::WideCharToMultiByte(CP_UTF8, 0, wide, n, out, sizeof out, nullptr, nullptr);
    if (m <= 0) return std::nullopt;
    return std::string(out, static_cast<size_t>(m));
}

std::optional<std::string> utf8_to_cp932(std::string_view utf8) {
    if (utf8.empty()) return std::string();
    const int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                                        nullptr, 0);
    if (n <= 0) return std::nullopt;
    std::wstring wide(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    BOOL lost = FALSE;
    const int m = ::WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, wide.data(), n, nullptr, 0, nullptr, &lost);
    if (m <= 0 || lost) return std::nullopt;
    std::string out(static_cast<size_t>(m), '\0');
    ::WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, wide.data(), n, out.data(), m, nullptr, nullptr);
    return out;
}

// The names and texts stay CP932 bytes throughout: file names become UTF-16
// from CP932 where a wide call takes them, and the console layer converts
// what it shows, so bytes mode is right whatever the locale says.
TextMode text_mode_from_locale() { return TextMode::bytes; }

}  // namespace varnex
