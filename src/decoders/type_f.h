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

#include "base/byte_source.h"
#include "decoders/outcome.h"

namespace varnex {

// Expands the stream at the input's position into one block sized from the
// free-heap figure less 30000 bytes. stored_size only decides acceptance.
//   accepted       the block, exactly size = N bytes (at least 1), when
//                  N > stored_size, or N > 36 and the block is an SG image
//   declined       N is neither
//   truncated      the input ends or fails before the end marker
//   before_start   a reference reaches before the first output byte
//   over_capacity  the output outgrows the block
//   seek_failed    the input cannot be put back to just after the end marker
// The input is left just after the end marker when the expansion ends.
Decoded expand_type_f(Heap& heap, ByteSource& input, int32_t stored_size);

}  // namespace varnex
