// Windows: the conversions of text.cpp through the system's own CP932 table
// (MultiByteToWideChar with code page 932) instead of iconv.
#include "platform/text.h"

#include <windows.h>

#include <optional>

#include "platform/sjis.h"

namespace varnex {
namespace {

// One character converted from CP932 (which keeps 0x5C and 0x7E as
// backslash and tilde, where SHIFT_JIS makes them a yen sign and an
// overline); none when it does not convert.
std::optional<std::string> convert_char(std::string_view c) {
    wchar_t wide[2];
    const int n = ::MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, c.data(), static_cast<int>(c.size()), wide, 2);
    if (n <= 0) return std::nullopt;
    char out[8];
    const int m = ::WideCharToMultiByte(CP_UTF8, 0, wide, n, out, sizeof out, nullptr, nullptr);
    if (m <= 0) return std::nullopt;
    return std::string(out, static_cast<size_t>(m));
}

bool is_control(std::string_view utf8) {
    const auto b0 = static_cast<uint8_t>(utf8[0]);
    if (utf8.size() == 1) return b0 < 0x20 || b0 == 0x7F;
    // C1 controls, U+0080 to U+009F: C2 80 to C2 9F.
    return utf8.size() == 2 && b0 == 0xC2 && static_cast<uint8_t>(utf8[1]) < 0xA0;
}

}  // namespace

// The names and texts stay CP932 bytes throughout: file names become UTF-16
// from CP932 where a wide call takes them, and the console layer converts
// what it shows, so bytes mode is right whatever the locale says.
TextMode text_mode_from_locale() { return TextMode::bytes; }

std::string shown_name(std::string_view dos_name, TextMode mode) {
    std::string out;
    for (size_t i = 0; i < dos_name.size();) {
        const size_t len = sjis_char_length(dos_name, i);
        const std::string_view c = dos_name.substr(i, len);
        i += len;
        if (mode == TextMode::bytes) {
            for (char b : c) {
                const auto u = static_cast<uint8_t>(b);
                out += (u < 0x20 || u == 0x7F) ? '?' : b;
            }
            continue;
        }
        const std::optional<std::string> converted = convert_char(c);
        if (converted && !converted->empty() && !is_control(*converted))
            out += *converted;
        else
            out.append(len, '?');
    }
    return out;
}

std::string host_name(std::string_view dos_name, TextMode mode) {
    if (mode == TextMode::bytes) return std::string(dos_name);
    std::string out;
    for (size_t i = 0; i < dos_name.size();) {
        const size_t len = sjis_char_length(dos_name, i);
        const std::optional<std::string> converted = convert_char(dos_name.substr(i, len));
        if (!converted) return std::string(dos_name);
        out += *converted;
        i += len;
    }
    return out;
}

// The Windows build reads no locale: its names are CP932 throughout.
std::optional<std::string> dos_name_of(std::string_view host, TextMode mode) {
    if (mode == TextMode::bytes) return std::string(host);
    return std::nullopt;
}

}  // namespace varnex
