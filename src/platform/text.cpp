#include "platform/text.h"

#include <optional>

#include "platform/charset.h"
#include "platform/sjis.h"

namespace varnex {
namespace {

bool is_control(std::string_view utf8) {
    const auto b0 = static_cast<uint8_t>(utf8[0]);
    if (utf8.size() == 1) return b0 < 0x20 || b0 == 0x7F;
    // C1 controls, U+0080 to U+009F: C2 80 to C2 9F.
    return utf8.size() == 2 && b0 == 0xC2 && static_cast<uint8_t>(utf8[1]) < 0xA0;
}

}  // namespace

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
        const std::optional<std::string> converted = cp932_char_to_utf8(c);
        if (converted && !converted->empty() && !is_control(*converted))
            out += *converted;
        else
            out.append(len, '?');
    }
    return out;
}

std::string utf8_text(std::string_view dos_name) {
    std::string out;
    for (size_t i = 0; i < dos_name.size();) {
        const size_t len = sjis_char_length(dos_name, i);
        const std::optional<std::string> converted = cp932_char_to_utf8(dos_name.substr(i, len));
        if (converted && !converted->empty())
            out += *converted;
        else
            for (size_t k = 0; k < len; ++k) out += "\xEF\xBF\xBD";
        i += len;
    }
    return out;
}

std::string host_name(std::string_view dos_name, TextMode mode) {
    if (mode == TextMode::bytes) return std::string(dos_name);
    std::string out;
    for (size_t i = 0; i < dos_name.size();) {
        const size_t len = sjis_char_length(dos_name, i);
        const std::optional<std::string> converted = cp932_char_to_utf8(dos_name.substr(i, len));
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
    if (const std::optional<std::string> converted = utf8_to_cp932(host); converted && host_name(*converted, mode) == host)
        return converted;
    if (host_name(host, mode) == host) return std::string(host);
    return std::nullopt;
}

}  // namespace varnex
