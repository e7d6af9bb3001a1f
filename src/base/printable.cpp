/*
 * Copies text for display, putting '?' for what a terminal could act on. Each mode has its own
 * walk, which judges whole characters, so a byte is never taken for a control when it is part of a
 * valid longer character.
 */
#include "base/printable.h"

#include <cstdint>

#include "base/sjis.h"
#include "base/utf8.h"

namespace varnex {
namespace {

bool is_control_byte(uint8_t b) { return b < 0x20 || b == 0x7F; }

std::string printable_sjis(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t len = sjis_char_length(text, i);
        // A lead byte without its trail counts as single: 0x83 before '1' gives "?1".
        const auto b = static_cast<uint8_t>(text[i]);
        // A trail byte is never below 0x40 nor 0x7F, so a double-byte
        // character holds no control.
        if (len == 1 && (is_control_byte(b) || (b >= 0x80 && b <= 0x9F)))
            out += '?';
        else
            out.append(text.substr(i, len));
        i += len;
    }
    return out;
}

std::string printable_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t len = utf8_char_length(text, i);
        if (len == 0) {
            out += '?';
            ++i;
            continue;
        }
        const std::string_view c = text.substr(i, len);
        // A two-byte C1 control such as C2 85 becomes a single '?'.
        if (is_utf8_control(c))
            out += '?';
        else
            out.append(c);
        i += len;
    }
    return out;
}

}  // namespace

std::string printable(std::string_view text, TextMode mode) {
    return mode == TextMode::utf8 ? printable_utf8(text) : printable_sjis(text);
}

}  // namespace varnex
