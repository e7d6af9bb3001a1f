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
#include <cstdio>

#include "platform/block.h"

namespace varnex {

// Palette block: 2 bytes not interpreted, then 256 palettes of 32 bytes.
inline constexpr int32_t kPaletteBlockSize = 8194;
inline constexpr int32_t kPaletteSize = 32;

// The palette block once a driver has found it; null during the search, when
// sets are built with zero bytes as their palettes (and thrown away).
extern const uint8_t* g_palette;

// Most records a set may have: its record count is a 16-bit field.
inline constexpr int32_t kMaxSpriteRecords = 65535;

// Builds a set from the list at the stream's position. kind N selects 6-byte
// records; the byte is written into the header. stored_size only decides
// acceptance.
//   accepted  the block, of the full decoder capacity; its first out_size = T
//             bytes are the set, accepted when T > stored_size
//   declined  an empty block; out_size = 0
//   failed    an empty block; out_size = -1; one message reported:
//             "ファイル位置の獲得に失敗しました", "ファイルの位置付けに失敗しました",
//             "データファイルの読み込みに失敗しました" (the stream ends early, a
//             reference reaches before the start of the block, or a record's
//             palette differs between the passes over the list),
//             "メモリの割り当てに失敗しました" (palette list), or
//             "展開バッファを確保出来ませんでした" (the set outgrows the block, or
//             the list has more than 65535 records)
Block build_sprite_set(FILE* stream, uint8_t kind, int32_t stored_size, int32_t& out_size);

}  // namespace varnex
