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
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "encoders/parse_costs.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// The 32-byte path for 16-bit lanes, chosen at run time where the processor
// has AVX2; the rest of the build stays with what every x86-64 has.
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VARNEX_PARSE_AVX2 1
#endif

namespace varnex::parse {

enum class Choice : uint8_t { literal = 0, short_ref = 1, long_ref = 2 };

// Which code the backward pass runs: the fastest the processor allows, or
// the portable one (which tests hold the other to).
enum class Path : uint8_t { fastest, portable };

namespace detail {

// The 16-byte vectors of a lane type, and their signed counterparts.
template <class Lane>
struct Vectors;
template <>
struct Vectors<uint16_t> {
    using Part = uint16_t __attribute__((vector_size(16)));
    using Signed = int16_t __attribute__((vector_size(16)));
};
template <>
struct Vectors<uint32_t> {
    using Part = uint32_t __attribute__((vector_size(16)));
    using Signed = int32_t __attribute__((vector_size(16)));
};

// The least costs of one position for the 16 phases of the open group, lane
// k for phase k, in 16-byte vectors of lanes, which every target of the
// compilers has or emulates well.
//
// The lanes hold the costs modulo 2^bits, and only ever the differences of
// two costs are looked at, as signed numbers: that is exact as long as no
// two costs a step compares lie 2^(bits - 1) or more apart (see fits).
// Unsigned lanes, so that wrapping is well defined.
// Aligned to 32 so that the wide path loads a whole position at once
// without crossing a cache line.
template <class Lane>
struct alignas(32) Phases {
    static constexpr int kParts = sizeof(Lane);
    using Part = typename Vectors<Lane>::Part;
    using Signed = typename Vectors<Lane>::Signed;
    using Words = uint64_t __attribute__((vector_size(16)));
    Part part[kParts];
};

// f(p) for every part p in turn, p a constant: written out, so that the
// parts stay in registers.
template <int kParts, class F>
inline void each_part(F&& f) {
    [&]<int... p>(std::integer_sequence<int, p...>) {
        (f(std::integral_constant<int, p>{}), ...);
    }(std::make_integer_sequence<int, kParts>{});
}

// Lane k of the result holds lane k + 1 of x (lane 15 from lane 0). On
// little-endian targets as shifts of 64-bit words, which every SIMD set has.
template <class Lane>
Phases<Lane> rotate_down(const Phases<Lane>& x) {
    using P = Phases<Lane>;
    P out;
    if constexpr (std::endian::native == std::endian::little) {
        constexpr int kBits = 8 * sizeof(Lane);
        each_part<P::kParts>([&](auto p) {
            const auto w = std::bit_cast<typename P::Words>(x.part[p]);
            const auto after = std::bit_cast<typename P::Words>(x.part[(p + 1) % P::kParts]);
            const typename P::Words next = __builtin_shufflevector(w, after, 1, 2);
            out.part[p] = std::bit_cast<typename P::Part>((w >> kBits) | (next << (64 - kBits)));
        });
    } else {
        constexpr int kWidth = 16 / sizeof(Lane);
        for (int k = 0; k < 16; ++k) out.part[k / kWidth][k % kWidth] = x.part[(k + 1) % 16 / kWidth][(k + 1) % 16 % kWidth];
    }
    return out;
}

// One bit per phase, phase k at bit k, from lanes that are all ones or zero.
template <class Lane>
uint32_t bits_of(const typename Phases<Lane>::Signed (&mask)[Phases<Lane>::kParts]) {
#if defined(__SSE2__)
    if constexpr (sizeof(Lane) == 2) {
        return static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(__m128i(mask[0]), __m128i(mask[1]))));
    } else if constexpr (sizeof(Lane) == 4) {
        const __m128i low = _mm_packs_epi32(__m128i(mask[0]), __m128i(mask[1]));
        const __m128i high = _mm_packs_epi32(__m128i(mask[2]), __m128i(mask[3]));
        return static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(low, high)));
    }
#endif
    constexpr int kWidth = 16 / sizeof(Lane);
    uint32_t bits = 0;
    for (int k = 0; k < 16; ++k) bits |= static_cast<uint32_t>(mask[k / kWidth][k % kWidth] != 0) << k;
    return bits;
}

#if defined(VARNEX_PARSE_AVX2)
inline bool has_avx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

}  // namespace detail

// Whether lanes of Lane hold every difference a step compares. Those are
// costs of positions at most longest_max apart, each with at most one item
// added. Costs never rise with the position, and from one position to the
// next they fall by no more than a literal and a flag word; between two
// phases of one position they differ by at most a flag word. So no two lie
// further apart than a literal and a flag word per position between them,
// plus a flag word and the dearest item.
template <class Lane>
constexpr bool fits(const Costs& c) {
    const uint64_t per_symbol = static_cast<uint64_t>(c.literal) + static_cast<uint64_t>(c.flag_word);
    const uint64_t item = static_cast<uint64_t>(std::max({c.literal, c.short_ref, c.long_ref}));
    const uint64_t spread = per_symbol * c.longest_max + static_cast<uint64_t>(c.flag_word) + item;
    return spread < (uint64_t{1} << (8 * sizeof(Lane) - 1));
}

// The smallest parse of n symbols, worked out from the end down, a stretch
// at a time as the longest matches become known, then walked from the
// start. longest[i] is M(i), 0 where no reference may start, and never
// reaches past n; n at most 2^28 symbols. Lane is the width of the cost
// lanes, uint16_t or uint32_t, as fits<Lane>() allows for the costs.
//
// choices (room for n, the caller's) gets at each position bit k when a
// reference is the better item in phase k (the phase the item leaves the
// group in) and bit 16 + k when that reference is the long form.
template <class Lane, class Length>
class Parse {
    using P = detail::Phases<Lane>;
    using Part = typename P::Part;
    using Signed = typename P::Signed;
    static constexpr int kParts = P::kParts;

public:
    Parse(const Costs& c, const Length* longest, size_t n, uint32_t* choices, Path path = Path::fastest)
        : c_(c), longest_(longest), n_(n), left_(n), choices_(choices) {
#if defined(VARNEX_PARSE_AVX2)
        wide_ = sizeof(Lane) == 2 && path == Path::fastest && detail::has_avx2();
#else
        (void)path;
#endif
        // The least cost of the stream from position i on, with k items (mod
        // 16) in the open group, is ring[i & mask] lane k; phase 0 opens a
        // group, so its item pays the flag word. A step reads at most
        // longest_max positions ahead.
        size_t size = 1;
        while (size <= c.longest_max && size <= n) size <<= 1;
        mask_ = size - 1;
        ring_.resize(size);
        flag_ = P{};
        flag_.part[0][0] = static_cast<Lane>(c.flag_word);
        detail::each_part<kParts>([&](auto p) { next_.part[p] = flag_.part[p] + static_cast<Lane>(c.end_marker); });
        ring_[n & mask_] = next_;
    }

    // Works out the positions from `from` up to those already done;
    // longest[from..] must be final by then.
    void back_to(size_t from) {
#if defined(VARNEX_PARSE_AVX2)
        if constexpr (sizeof(Lane) == 2) {
            if (wide_) {
                back_to_avx2(from);
                return;
            }
        }
#endif
        back_to_portable(from);
    }

    struct Pick {
        Choice choice;
        uint32_t length;
    };

    // The item of the smallest parse at position i when it leaves the group
    // in the given phase (1 for the stream's first item, and one more, mod
    // 16, for each item after), once every position is worked out.
    Pick at(size_t i, uint32_t phase) const {
        const uint32_t m = longest_[i];
        // Where no reference may start, the literal is known before the
        // choices are read, and the branch lets runs of such positions go
        // by at a time. Where one may, whether it wins is as good as
        // random, and a mispredicted branch costs more than working out all
        // three.
        if (m == 0) return {Choice::literal, 1u};
        const uint32_t picked = choices_[i] >> phase;
        const uint32_t is_ref = picked & 1u;
        const uint32_t is_long = (picked >> 16) & is_ref;
        const uint32_t length = is_long ? m : is_ref ? std::min(m, c_.short_max) : 1u;
        return {static_cast<Choice>(is_ref + is_long), length};
    }

    // Calls item(position, choice, length) for each item in stream order,
    // once every position is worked out.
    template <class Item>
    void walk(Item&& item) const {
        for (size_t i = 0, phase = 1; i < n_; phase = (phase + 1) % 16) {
            const auto [choice, length] = at(i, static_cast<uint32_t>(phase));
            item(i, choice, length);
            i += length;
        }
    }

private:
    // Kept out of line: inlined into a caller's larger body, the costs of
    // the last step were seen to go through the stack on every step, a
    // third slower.
    [[gnu::noinline]] void back_to_portable(size_t from) {
        const Part literal = Part{} + static_cast<Lane>(c_.literal);
        const Part short_ref = Part{} + static_cast<Lane>(c_.short_ref);
        const Part long_ref = Part{} + static_cast<Lane>(c_.long_ref);
        const Signed zero{};
        // By the longest match: whether a reference may start here at all,
        // and whether the long form can be longer than the short one.
        const Signed none{};
        const Signed all = ~none;
        const Signed short_ok[3] = {none, all, all};
        const Signed long_ok[3] = {none, none, all};
        const uint32_t short_max = c_.short_max;
        const P flag = flag_;
        const size_t mask = mask_;
        const Length* const longest = longest_;
        uint32_t* const choices = choices_;
        P* const ring = ring_.data();
        P next = next_;  // the costs from i + 1 on, kept at hand for the literal
        for (size_t i = left_; i-- > from;) {
            const uint32_t m = longest[i];
            const int form = (m > 0) + (m > short_max);
            // A form that cannot be had reads a slot whose lanes are masked
            // out below: the short form's, or with no match at all that of
            // position i itself, not yet written over. Not the one the last
            // step wrote, which would hold this step up until that store
            // came through.
            const P& shorter = ring[(i + std::min(m, short_max)) & mask];
            const P& longer = ring[(i + (m > short_max ? m : 0)) & mask];
            P after;
            Signed is_ref[kParts];
            Signed is_long[kParts];
            detail::each_part<kParts>([&](auto p) {
                const Part a = next.part[p] + literal;
                const Part s = shorter.part[p] + short_ref;
                const Part l = longer.part[p] + long_ref;
                // The better reference first: the long form where it is
                // cheaper (on a tie the short one), then that against the
                // literal (on a tie the literal).
                const Signed over_short = std::bit_cast<Signed>(l - s) & long_ok[form];
                is_long[p] = over_short < zero;
                const Part r = s + std::bit_cast<Part>(over_short < zero ? over_short : zero);
                const Signed over_literal = std::bit_cast<Signed>(r - a) & short_ok[form];
                is_ref[p] = over_literal < zero;
                after.part[p] = a + std::bit_cast<Part>(over_literal < zero ? over_literal : zero);
            });
            choices[i] = detail::bits_of<Lane>(is_ref) | detail::bits_of<Lane>(is_long) << 16;
            // The item at i in phase k leaves phase k + 1.
            next = detail::rotate_down(after);
            detail::each_part<kParts>([&](auto p) { next.part[p] += flag.part[p]; });
            ring[i & mask] = next;
        }
        if (from < left_) left_ = from;
        next_ = next;
    }

#if defined(VARNEX_PARSE_AVX2)
    // The portable step on one 32-byte vector of the 16 phases: half the
    // instructions, and the choices packed in one movemask.
    [[gnu::noinline, gnu::target("avx2")]] void back_to_avx2(size_t from) {
        const __m256i literal = _mm256_set1_epi16(static_cast<short>(c_.literal));
        const __m256i short_ref = _mm256_set1_epi16(static_cast<short>(c_.short_ref));
        const __m256i long_ref = _mm256_set1_epi16(static_cast<short>(c_.long_ref));
        const __m256i zero = _mm256_setzero_si256();
        const __m256i all = _mm256_set1_epi16(-1);
        const __m256i short_ok[3] = {zero, all, all};
        const __m256i long_ok[3] = {zero, zero, all};
        const uint32_t short_max = c_.short_max;
        const __m256i flag = _mm256_load_si256(reinterpret_cast<const __m256i*>(&flag_));
        const size_t mask = mask_;
        const Length* const longest = longest_;
        uint32_t* const choices = choices_;
        P* const ring = ring_.data();
        const auto slot = [&](size_t j) { return reinterpret_cast<__m256i*>(&ring[j & mask]); };
        __m256i next = _mm256_load_si256(reinterpret_cast<const __m256i*>(&next_));
        for (size_t i = left_; i-- > from;) {
            const uint32_t m = longest[i];
            const int form = (m > 0) + (m > short_max);
            const __m256i shorter = _mm256_load_si256(slot(i + std::min(m, short_max)));
            const __m256i longer = _mm256_load_si256(slot(i + (m > short_max ? m : 0)));
            const __m256i a = _mm256_add_epi16(next, literal);
            const __m256i s = _mm256_add_epi16(shorter, short_ref);
            const __m256i l = _mm256_add_epi16(longer, long_ref);
            // Adding the lesser of the difference and 0 is the portable
            // path's choice, ties going the same way.
            const __m256i over_short = _mm256_and_si256(_mm256_sub_epi16(l, s), long_ok[form]);
            const __m256i r = _mm256_add_epi16(s, _mm256_min_epi16(over_short, zero));
            const __m256i over_literal = _mm256_and_si256(_mm256_sub_epi16(r, a), short_ok[form]);
            const __m256i after = _mm256_add_epi16(a, _mm256_min_epi16(over_literal, zero));
            // Packed per 128-bit half as is_ref 0-7, is_long 0-7, is_ref
            // 8-15, is_long 8-15; the quarters reordered to the portable
            // layout.
            const __m256i packed = _mm256_packs_epi16(_mm256_cmpgt_epi16(zero, over_literal),
                                                      _mm256_cmpgt_epi16(zero, over_short));
            choices[i] = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_permute4x64_epi64(packed, 0xD8)));
            // Lane k from lane k + 1, across the halves.
            const __m256i swapped = _mm256_permute2x128_si256(after, after, 0x01);
            next = _mm256_add_epi16(_mm256_alignr_epi8(swapped, after, 2), flag);
            _mm256_store_si256(slot(i), next);
        }
        if (from < left_) left_ = from;
        _mm256_store_si256(reinterpret_cast<__m256i*>(&next_), next);
    }
#endif

    Costs c_;
    const Length* longest_;
    size_t n_;
    size_t left_;  // the first position worked out
    uint32_t* choices_;
    size_t mask_;
    std::vector<P> ring_;
    P flag_;  // the flag word, in phase 0
    P next_;  // the costs from left_ on
    bool wide_ = false;  // back_to_avx2 in place of back_to_portable
};

// Walks the smallest parse of n symbols in one go (see Parse).
template <class Length, class Item>
void smallest_parse(const Costs& c, const Length* longest, size_t n, Item&& item) {
    // Every position is written before it is read.
    const std::unique_ptr<uint32_t[]> choices(new uint32_t[n]);
    const auto run = [&](auto parse) {
        parse.back_to(0);
        parse.walk(item);
    };
    if (fits<uint16_t>(c)) {
        run(Parse<uint16_t, Length>(c, longest, n, choices.get()));
    } else {
        run(Parse<uint32_t, Length>(c, longest, n, choices.get()));
    }
}

}  // namespace varnex::parse
