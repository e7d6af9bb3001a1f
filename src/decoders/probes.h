// Two tests on entry data: the SG image header, and the frame-record list.
//
// SG image header, the first 4 bytes: "S" (83), "G" (71), width 1 to 80,
// height 1 to 200.
//
// Frame-record list: records laid one after another from the entry's first
// byte, up to and including the first whose end mark is 255. A record of
// kinds E and M is 4 bytes: width, height, end mark, palette. Kind N puts a
// 2-byte placement prefix in front: x is the low 7 bits of its first byte, y
// the second byte times 2 plus the first byte's top bit. A record is valid
// when width and height are 1 or more and x + width is at most 80.
#pragma once
#include <cstdint>

#include "base/byte_source.h"

namespace varnex {

inline constexpr uint8_t kKindF = 'F';
inline constexpr uint8_t kKindE = 'E';
inline constexpr uint8_t kKindM = 'M';
inline constexpr uint8_t kKindN = 'N';

// Entries of more than this many bytes are tested for an SG image header.
inline constexpr int32_t kSgProbeMinimum = 36;

// Whether the block begins with a valid SG image header. Reads the block's
// first 4 bytes and nothing else.
bool is_sgd_image(const uint8_t* block);

enum class FrameScan {
    list,        // every record valid up to one whose end mark is 255
    not_list,    // a record is invalid, or the data ends before a record decides
    read_error,  // the input failed
};

// Reads records from the input's position on (6-byte records for kind N,
// 4-byte records for any other kind), unbounded by the entry's size. The
// input is left after the last byte read.
FrameScan scan_frame_records(ByteSource& input, uint8_t kind);

}  // namespace varnex
