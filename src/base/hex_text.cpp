/*
 * Writes each byte as two digits, high half first: 0x8F gives 8f.
 */
#include "base/hex_text.h"

#include <cstdint>

namespace varnex {

std::string hex_text(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        // Where char is signed, bytes from 0x80 up would otherwise give negative indexes.
        const auto b = static_cast<uint8_t>(c);
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

}  // namespace varnex
