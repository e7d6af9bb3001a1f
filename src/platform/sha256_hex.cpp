/*
 * Builds the one-call digest and its hexadecimal text on the piecewise Sha256 class.
 */
#include "platform/sha256.h"

namespace varnex {

Sha256Digest sha256(std::span<const uint8_t> bytes) {
    Sha256 hash;
    hash.update(bytes);
    return hash.finish();
}

std::string sha256_hex(const Sha256Digest& digest) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(digest.size() * 2);
    for (uint8_t b : digest) {
        // The high half comes first: 0xA7 gives 'a', then '7'.
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

std::string sha256_hex(std::span<const uint8_t> bytes) { return sha256_hex(sha256(bytes)); }

}  // namespace varnex
