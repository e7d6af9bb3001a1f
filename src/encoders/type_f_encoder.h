// The type F stream of a run of bytes, as small as the format allows: no
// valid stream that expands to the same bytes is shorter, counting flag
// words, both reference forms and the end marker.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace varnex {

// Most bytes one stream may expand to here (far above what any container
// holds): the parse keeps its costs in 32 bits.
inline constexpr size_t kMaxTypeFInput = size_t{1} << 28;

// The whole stream, ending with the end marker; data of kMaxTypeFInput bytes
// or more is refused with std::length_error. Worked out on at most `threads`
// threads (the caller's among them; 0 counts as 1): the caller knows how many
// processors it may use, and the stream is the same byte for byte whatever
// the count.
std::vector<uint8_t> encode_type_f(std::span<const uint8_t> data, unsigned threads);

}  // namespace varnex
