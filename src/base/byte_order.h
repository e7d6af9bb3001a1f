// Fixed-width reads and writes with their byte order in the name. The formats
// mix orders: archive records are big-endian, index records and KT2 counts
// little-endian, plane-stream words big-endian.
#pragma once
#include <cstdint>

namespace varnex {

inline int32_t read_be24(const uint8_t* p) {
    return static_cast<int32_t>((uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2]);
}
inline int32_t read_le32(const uint8_t* p) {
    return static_cast<int32_t>(uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) |
                                (uint32_t{p[3]} << 24));
}
inline void write_le16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void write_be24(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 16);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v);
}
inline void write_le32(uint8_t* p, uint32_t v) {
    for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(v >> (8 * k));
}

}  // namespace varnex
