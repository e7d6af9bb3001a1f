// KT2 sprite sets, rebuilt from a frame-record list and its plane stream.
//
// KT2 layout (R records of s bytes, 6 for kind N, else 4; P palettes):
//   0    "KT2"
//   3    kind byte
//   4    R, 16-bit little-endian
//   6    P, 16-bit little-endian
//   8    P palettes of 32 bytes, copied from the palette block
//   8 + 32P          the records as read, each palette byte replaced by the
//                    position of its number in the palette list
//   8 + 32P + R*s    the expanded plane data
//
// Plane stream: groups of a 16-bit big-endian flag word and 16 items, bit 15
// first. A clear bit is a 4-byte literal. A set bit is a reference: a
// big-endian word W whose bits 0-2 are the count n (1 to 7), or 0 for a
// following big-endian 16-bit count (1 to 65535; 0 makes the end marker).
// It copies 4n bytes from 4 * (8192 - (W >> 3)) bytes back, byte by byte,
// and may reach back into the header part of the output.
#pragma once
#include <cstdint>

#include "base/byte_source.h"
#include "decoders/outcome.h"

#include "base/block.h"

namespace varnex {

// Palette block: 2 bytes not interpreted, then 256 palettes of 32 bytes.
inline constexpr int32_t kPaletteBlockSize = 8194;
inline constexpr int32_t kPaletteSize = 32;

// Most records a set may have: its record count is a 16-bit field.
inline constexpr int32_t kMaxSpriteRecords = 65535;

// Builds a set from the list at the input's position, its palettes copied
// from palette (an 8194-byte palette block; null during the search for it,
// when zero bytes stand in, as the set is thrown away). kind N selects 6-byte
// records; the byte is written into the header. stored_size only decides
// acceptance.
//   accepted          the block, of the full decoder capacity; its first
//                     size = T bytes are the set, when T > stored_size
//   declined          T is not larger
//   tell_failed       the input's position cannot be taken
//   seek_failed       the input cannot be positioned (a skip, a return to the
//                     list, or the return to just after the end marker)
//   truncated         the input ends or fails early
//   palette_changed   a record's palette differs between the passes
//   alloc_failed      the palette list cannot be had
//   too_many_records  the list has more than 65535 records
//   over_capacity     the set outgrows the block
//   before_start      a reference reaches before the start of the block
Decoded build_sprite_set(Heap& heap, ByteSource& input, uint8_t kind, int32_t stored_size, const uint8_t* palette);

}  // namespace varnex
