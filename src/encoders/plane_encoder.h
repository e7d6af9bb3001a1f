// The plane stream of a KT2 sprite set, as small as the format allows: no
// valid stream that expands to the same planes is shorter, counting flag
// words, both reference forms and the end marker.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "encoders/parse_costs.h"

namespace varnex {

// Most plane bytes (and most header bytes) one stream may take here, far
// above what any container holds: the parse keeps its costs in 32 bits.
inline constexpr size_t kMaxPlaneInput = size_t{1} << 30;

// What the stream's items cost, in 4-byte units: a literal 4 bytes, a short
// reference 2 (counts 1 to 7), a long reference and the end marker 4, a flag
// word 2; references reach 65535 units.
inline constexpr parse::Costs kPlaneCosts{4, 2, 4, 4, 2, 7, 65535};

// window: the header part the plane data follows in the set (header,
// palettes, frame records), which references may reach back into; planes:
// the plane data, a multiple of 4 bytes (else std::invalid_argument). The
// whole stream, ending with the end marker; inputs of kMaxPlaneInput bytes
// or more are refused with std::length_error.
std::vector<uint8_t> encode_planes(std::span<const uint8_t> window, std::span<const uint8_t> planes);

}  // namespace varnex
