#include "platform/text.h"

#include <iconv.h>
#include <langinfo.h>

#include <clocale>
#include <cstring>
#include <optional>

#include "platform/sjis.h"

namespace varnex {
namespace {

bool equal_ascii_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const char x = (a[i] >= 'a' && a[i] <= 'z') ? static_cast<char>(a[i] - 32) : a[i];
        const char y = (b[i] >= 'a' && b[i] <= 'z') ? static_cast<char>(b[i] - 32) : b[i];
        if (x != y) return false;
    }
    return true;
}

// One character converted from CP932 (which keeps 0x5C and 0x7E as
// backslash and tilde, where SHIFT_JIS makes them a yen sign and an
// overline); none when it does not convert.
std::optional<std::string> convert_char(std::string_view c) {
    static iconv_t cd = ::iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char in[2];
    std::memcpy(in, c.data(), c.size());
    char out[8];
    char* ip = in;
    char* op = out;
    size_t il = c.size();
    size_t ol = sizeof out;
    if (::iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0) return std::nullopt;
    return std::string(out, static_cast<size_t>(op - out));
}

bool is_control(std::string_view utf8) {
    const auto b0 = static_cast<uint8_t>(utf8[0]);
    if (utf8.size() == 1) return b0 < 0x20 || b0 == 0x7F;
    // C1 controls, U+0080 to U+009F: C2 80 to C2 9F.
    return utf8.size() == 2 && b0 == 0xC2 && static_cast<uint8_t>(utf8[1]) < 0xA0;
}

// UTF-8 text converted to CP932 as a whole; none when a character has no
// CP932 form or the text is no UTF-8.
std::optional<std::string> to_cp932(std::string_view utf8) {
    static iconv_t cd = ::iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string in(utf8);
    std::string out(2 * utf8.size() + 8, '\0');
    char* ip = in.data();
    char* op = out.data();
    size_t il = in.size();
    size_t ol = out.size();
    if (::iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0) return std::nullopt;
    out.resize(out.size() - ol);
    return out;
}

}  // namespace

TextMode text_mode_from_locale() {
    if (std::setlocale(LC_CTYPE, "") == nullptr) return TextMode::bytes;
    const char* codeset = ::nl_langinfo(CODESET);
    if (codeset != nullptr && (equal_ascii_nocase(codeset, "UTF-8") || equal_ascii_nocase(codeset, "UTF8")))
        return TextMode::utf8;
    return TextMode::bytes;
}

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

std::optional<std::string> dos_name_of(std::string_view host, TextMode mode) {
    if (mode == TextMode::bytes) return std::string(host);
    // Either reading is checked by the forward mapping: a name whose host
    // form differs from host would not come back to it.
    if (const std::optional<std::string> converted = to_cp932(host); converted && host_name(*converted, mode) == host)
        return converted;
    if (host_name(host, mode) == host) return std::string(host);
    return std::nullopt;
}

}  // namespace varnex
