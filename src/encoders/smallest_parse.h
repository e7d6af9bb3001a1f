// The parse both encoders share: a choice of items for the flag-group streams
// (type F and plane streams) that makes the stream as short as the format
// allows, given the longest match at every position.
//
// A stream's size is the bytes of its items, the end marker included, plus a
// 16-bit flag word for every group of up to 16 items. What a reference costs
// depends on its form only, never on its distance, so the longest match M(i)
// at each position is all that matters of the matches. The least cost of
// the rest of the stream from position i, with k items already in the open
// group, never rises with i: drop the first symbol of a parse from i and a
// literal goes, or a reference loses one symbol at the same distance (still
// valid, never in a dearer form). So of the short form only the longest
// length that it can carry, min(short_max, M), can be the better choice, and
// of the long form only M. That leaves three choices a position, over the 16
// phases of the open group, exactly and in linear time.
#pragma once
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace varnex::parse {

enum class Choice : uint8_t { literal = 0, short_ref = 1, long_ref = 2 };

// The costs of a format, in bytes. Lengths are in symbols (bytes, or the
// 4-byte units of plane streams).
struct Costs {
    int literal;
    int short_ref;
    int long_ref;
    int end_marker;
    int flag_word;
    uint32_t short_max;    // longest length of the short form
    uint32_t longest_max;  // longest length a reference may have at all
};

namespace detail {

// Eight phases of one position's costs, relative to its base; 16-byte
// vectors, which every target of the compilers has or emulates well.
using Half = int16_t __attribute__((vector_size(16)));
using Words = uint64_t __attribute__((vector_size(16)));
struct Lanes {
    Half lo;  // phases 0-7
    Half hi;  // phases 8-15
};

inline Half lesser(Half a, Half b) { return a < b ? a : b; }

// Lane k of the result holds lane k + 1 of lo:hi (lane 0 from 15 last). On
// little-endian targets, as shifts of 64-bit words, which every SIMD set has.
inline Lanes rotate_down(Half lo, Half hi) {
    if constexpr (std::endian::native == std::endian::little) {
        const Words l = std::bit_cast<Words>(lo);
        const Words h = std::bit_cast<Words>(hi);
        const Words l_next = __builtin_shufflevector(l, h, 1, 2);
        const Words h_next = __builtin_shufflevector(h, l, 1, 2);
        return {std::bit_cast<Half>((l >> 16) | (l_next << 48)), std::bit_cast<Half>((h >> 16) | (h_next << 48))};
    } else {
        return {__builtin_shufflevector(lo, hi, 1, 2, 3, 4, 5, 6, 7, 8),
                __builtin_shufflevector(hi, lo, 1, 2, 3, 4, 5, 6, 7, 8)};
    }
}

// One bit per phase from the all-ones or zero lanes of a mask, phase k at bit k.
inline uint32_t bits_of(Half lo, Half hi) {
    constexpr Half kLow{1, 2, 4, 8, 16, 32, 64, 128};
    constexpr Half kHigh{256, 512, 1024, 2048, 4096, 8192, 16384, -32768};
    Words w = std::bit_cast<Words>((lo & kLow) | (hi & kHigh));
    w |= w >> 32;
    w |= w >> 16;
    return static_cast<uint16_t>(w[0] | w[1]);
}

}  // namespace detail

// Walks the smallest parse of n symbols, calling item(position, choice,
// length) for each item in stream order; longest[i] is M(i), 0 where no
// reference may start. n at most 2^28 symbols.
template <class Length, class Item>
void smallest_parse(const Costs& c, const Length* longest, size_t n, Item&& item) {
    using detail::Half;
    using detail::Lanes;
    using detail::lesser;
    constexpr int kPhases = 16;

    // The least cost of the stream from position i on, with k items (mod 16)
    // in the open group, is base[i & mask] + lanes[i & mask][k]; phase 0
    // opens a group, so its item pays the flag word. The 16 phases of one
    // position differ by at most one flag word, so 16-bit lanes hold them
    // over a 32-bit base.
    size_t ring = 1;
    while (ring <= c.longest_max && ring <= n) ring <<= 1;
    const size_t mask = ring - 1;
    std::vector<Lanes> lanes(ring);
    std::vector<int32_t> base(ring);
    const Half flag_first{static_cast<int16_t>(c.flag_word)};
    base[n & mask] = c.end_marker;
    lanes[n & mask] = {flag_first, Half{}};

    // Each choice's costs are taken relative to the cheapest base among them;
    // a choice whose base lies further above than any spread of lanes can
    // make up for never wins, and its offset is held at kFar, so no lane
    // overflows. The lanes of a position exceed its base by at most 4 more
    // than those they came from, so a base taken up every 256 positions
    // keeps them far below kFar.
    constexpr int32_t kFar = 16000;
    constexpr int32_t kNone = 1 << 30;
    std::vector<uint32_t> choices(n);  // per position: short-form bits, long-form bits << 16
    for (size_t i = n; i-- > 0;) {
        const uint32_t m = longest[i];
        const uint32_t s = m < c.short_max ? m : c.short_max;
        const size_t at_lit = (i + 1) & mask;
        const size_t at_short = (i + s) & mask;
        const size_t at_long = (i + m) & mask;
        const int32_t b_lit = base[at_lit] + c.literal;
        const int32_t b_short = m > 0 ? base[at_short] + c.short_ref : kNone;
        const int32_t b_long = m > c.short_max ? base[at_long] + c.long_ref : kNone;
        const int32_t b = std::min(b_lit, std::min(b_short, b_long));
        const auto offset = [b](int32_t x) { return static_cast<int16_t>(x - b < kFar ? x - b : kFar); };
        const int16_t o_lit = offset(b_lit);
        const int16_t o_short = offset(b_short);
        const int16_t o_long = offset(b_long);

        const Lanes& lit = lanes[at_lit];
        const Lanes& shorter = lanes[at_short];
        const Lanes& longer = lanes[at_long];
        // after: the least cost when the item leaves the group in phase k.
        const Half a_lo = lit.lo + o_lit;
        const Half a_hi = lit.hi + o_lit;
        const Half s_lo = shorter.lo + o_short;
        const Half s_hi = shorter.hi + o_short;
        const Half l_lo = longer.lo + o_long;
        const Half l_hi = longer.hi + o_long;
        const Half m_lo = lesser(a_lo, s_lo);
        const Half m_hi = lesser(a_hi, s_hi);
        const Half after_lo = lesser(m_lo, l_lo);
        const Half after_hi = lesser(m_hi, l_hi);
        const Half long_lo = l_lo < m_lo;
        const Half long_hi = l_hi < m_hi;
        const Half short_lo = (s_lo < a_lo) & ~long_lo;
        const Half short_hi = (s_hi < a_hi) & ~long_hi;
        choices[i] = detail::bits_of(short_lo, short_hi) | detail::bits_of(long_lo, long_hi) << 16;

        // The item at i in phase k leaves phase k + 1.
        Lanes& here = lanes[i & mask];
        here = detail::rotate_down(after_lo, after_hi);
        here.lo += flag_first;
        base[i & mask] = b;
        if ((i & 255) == 0) {
            int16_t least = here.lo[0];
            for (int k = 0; k < kPhases / 2; ++k) least = std::min(least, std::min(here.lo[k], here.hi[k]));
            here.lo -= least;
            here.hi -= least;
            base[i & mask] += least;
        }
    }

    int k = 0;
    for (size_t i = 0; i < n;) {
        k = (k + 1) % kPhases;
        const uint32_t picked = choices[i];
        if ((picked >> (16 + k)) & 1u) {
            item(i, Choice::long_ref, static_cast<uint32_t>(longest[i]));
            i += longest[i];
        } else if ((picked >> k) & 1u) {
            const uint32_t length = longest[i] < c.short_max ? longest[i] : c.short_max;
            item(i, Choice::short_ref, length);
            i += length;
        } else {
            item(i, Choice::literal, 1u);
            ++i;
        }
    }
}

}  // namespace varnex::parse
