// The least size of a flag-group stream given the longest match at each
// position, worked out plainly, one phase and one choice at a time in 64-bit
// sums: at each position and count of items in the open group a literal,
// the short form as long as it can carry, or the long form, whichever leaves
// the least (the choices the parse reduces every length to).
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "encoders/smallest_parse.h"

namespace varnex::test {

inline uint64_t least_cost(const parse::Costs& c, const std::vector<uint32_t>& longest) {
    const size_t n = longest.size();
    // rest[i % ring][k]: the least size from position i on, with k items
    // in the open group; no choice reaches further than longest_max.
    size_t ring = 1;
    while (ring <= c.longest_max) ring <<= 1;
    std::vector<std::array<uint64_t, 16>> rest(ring);
    const auto flag = [&](size_t k) { return k == 0 ? static_cast<uint64_t>(c.flag_word) : 0; };
    for (size_t k = 0; k < 16; ++k) rest[n % ring][k] = flag(k) + static_cast<uint64_t>(c.end_marker);
    for (size_t i = n; i-- > 0;) {
        std::array<uint64_t, 16> here;
        const uint32_t m = longest[i];
        for (size_t k = 0; k < 16; ++k) {
            const size_t next = (k + 1) % 16;
            uint64_t best = static_cast<uint64_t>(c.literal) + rest[(i + 1) % ring][next];
            if (m > 0) {
                const uint32_t s = std::min(m, c.short_max);
                best = std::min(best, static_cast<uint64_t>(c.short_ref) + rest[(i + s) % ring][next]);
            }
            if (m > c.short_max) best = std::min(best, static_cast<uint64_t>(c.long_ref) + rest[(i + m) % ring][next]);
            here[k] = flag(k) + best;
        }
        rest[i % ring] = here;
    }
    return rest[0][0];
}

}  // namespace varnex::test
