#include "platform/text.h"

#include <algorithm>
#include <optional>

#include "base/printable.h"
#include "base/sjis.h"
#include "base/utf8.h"
#include "platform/charset.h"

namespace varnex {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

std::string shown_name(std::string_view dos_name, TextMode mode) {
    if (mode == TextMode::bytes) return printable(dos_name, mode);
    std::string out;
    for (size_t i = 0; i < dos_name.size();) {
        const size_t len = sjis_char_length(dos_name, i);
        const std::string_view c = dos_name.substr(i, len);
        i += len;
        const std::optional<std::string> converted = cp932_char_to_utf8(c);
        if (converted && !converted->empty() && !is_utf8_control(*converted))
            out += *converted;
        else
            out.append(len, '?');
    }
    return out;
}

std::string utf8_text(std::string_view dos_name) {
    // Every ASCII byte reads as itself in CP932, and most names are ASCII:
    // they need no conversion character by character.
    if (std::all_of(dos_name.begin(), dos_name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(dos_name);
    std::string out;
    for (size_t i = 0; i < dos_name.size();) {
        const size_t len = sjis_char_length(dos_name, i);
        const std::optional<std::string> converted = cp932_char_to_utf8(dos_name.substr(i, len));
        if (converted && !converted->empty())
            out += *converted;
        else
            for (size_t k = 0; k < len; ++k) out += kReplacement;
        i += len;
    }
    return out;
}

std::string utf8_of_text(std::string_view text, TextMode mode) {
    if (mode == TextMode::bytes) return utf8_text(text);
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const size_t len = utf8_char_length(text, i);
        if (len == 0) {
            out += kReplacement;
            ++i;
        } else {
            out.append(text.substr(i, len));
            i += len;
        }
    }
    return out;
}

bool utf8_of_text_is_exact(std::string_view text, TextMode mode) {
    const std::string utf8 = utf8_of_text(text, mode);
    if (mode == TextMode::utf8) return utf8 == text;
    // CP932 gives some characters two codes (NEC and IBM extensions): the
    // text must come back to its own.
    const std::optional<std::string> back = utf8_to_cp932(utf8);
    return back && *back == text;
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
