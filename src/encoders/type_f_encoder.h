// The type F stream of a run of bytes, as small as the format allows: no
// valid stream that expands to the same bytes is shorter, counting flag
// words, both reference forms and the end marker.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "encoders/parse_costs.h"

namespace varnex {

// Most bytes one stream may expand to here (far above what any container
// holds): the parse keeps its costs in 32 bits.
inline constexpr size_t kMaxTypeFInput = size_t{1} << 28;

// What the stream's items cost: a literal 1 byte, a short reference 2
// (lengths 1 to 15), a long reference and the end marker 3, a flag word 2;
// references reach 255 bytes.
inline constexpr parse::Costs kTypeFCosts{1, 2, 3, 3, 2, 15, 255};

// The whole stream, ending with the end marker; data of kMaxTypeFInput bytes
// or more is refused with std::length_error. Worked out on at most `threads`
// threads (the caller's among them; 0 counts as 1): the caller knows how many
// processors it may use, and the stream is the same byte for byte whatever
// the count.
std::vector<uint8_t> encode_type_f(std::span<const uint8_t> data, unsigned threads);

}  // namespace varnex
