// Type F streams: byte-oriented LZ77 without header or length.
//
// Groups of a 16-bit little-endian flag word and the 16 items it governs,
// bit 15 first. A clear bit is a literal byte. A set bit is a reference: a
// little-endian word W whose low nibble is the length (1 to 15), or 0 for a
// following length byte (1 to 255; 0 makes the end marker). The distance is
// 4096 - (W >> 4), 1 to 4096, back from the current end of the output, and
// the copy runs byte by byte, so a distance below the length repeats.
#pragma once
#include <cstdint>
#include <cstdio>

#include "platform/block.h"

namespace varnex {

// Expands the stream at the current position into one block sized from the
// free-heap figure less 30000 bytes. stored_size only decides acceptance.
//   accepted  the block, exactly out_size bytes; out_size = N, at least 1,
//             when N > stored_size, or N > 36 and the block is an SG image
//   declined  an empty block; out_size = 0
//   failed    an empty block; out_size = -1; one message reported:
//             "データファイルの読み込みに失敗しました" when the stream ends
//             early or a reference reaches before the first output byte,
//             "展開バッファを確保出来ませんでした" when the output outgrows the block
Block expand_type_f(FILE* stream, int32_t stored_size, int32_t& out_size);

}  // namespace varnex
