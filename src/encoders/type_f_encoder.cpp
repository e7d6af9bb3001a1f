#include "encoders/type_f_encoder.h"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <thread>

#include "encoders/flag_groups.h"
#include "encoders/match_tree.h"
#include "encoders/smallest_parse.h"

namespace varnex {
namespace {

constexpr uint32_t kWindow = 4096;
constexpr uint32_t kLongest = 255;

// Literal 1 byte, short reference 2 (lengths 1 to 15), long reference and
// end marker 3.
constexpr parse::Costs kCosts{1, 2, 3, 3, 2, 15, kLongest};

// Keys of key_bits bits: 16 for long inputs, fewer for short ones, whose
// trees stay small anyway and whose tables then cost less to set up.
unsigned key_bits_for(size_t size) {
    return static_cast<unsigned>(std::clamp(static_cast<int>(std::bit_width(size)), 8, 16));
}

uint32_t key_of(uint32_t three_bytes, unsigned key_bits) { return (three_bytes * 2654435761u) >> (32 - key_bits); }

// Inputs shorter than this are searched in one stretch.
constexpr size_t kStretch = size_t{1} << 20;

// The longest match (2 bytes or more, else 0) and its distance at each
// position from begin to end. A reference of one byte is never worth its
// two, so a match counts from two bytes on. Three bytes key the trees, which
// keeps them small; a match of two is then known from the last position of
// each pair.
void find_matches(std::span<const uint8_t> data, size_t begin, size_t end, std::vector<uint8_t>& longest,
                  std::vector<uint16_t>& distance) {
    const size_t n = data.size();
    if (n < 2) return;
    const unsigned key_bits = key_bits_for(n);
    match::Tree<uint8_t, kWindow, kLongest> tree(data.data(), n, key_bits);
    std::vector<uint32_t> last_pair(size_t{1} << 16, 0);  // position + 1; 0: none yet
    for (size_t i = begin > kWindow ? begin - kWindow : 0; i < end && i + 1 < n; ++i) {
        const uint32_t pair = data[i] | (uint32_t{data[i + 1]} << 8);
        match::Match m;
        if (i + 2 < n) m = tree.insert(i, key_of(pair | (uint32_t{data[i + 2]} << 16), key_bits));
        if (m.length < 3) {
            const uint32_t last = last_pair[pair];
            m = last != 0 && i + 1 - last <= kWindow ? match::Match{2, static_cast<uint32_t>(i + 1 - last)}
                                                      : match::Match{};
        }
        last_pair[pair] = static_cast<uint32_t>(i + 1);
        if (i >= begin) {
            longest[i] = static_cast<uint8_t>(m.length);
            distance[i] = static_cast<uint16_t>(m.distance);
        }
    }
}

}  // namespace

std::vector<uint8_t> encode_type_f(std::span<const uint8_t> data) {
    const size_t n = data.size();
    if (n >= kMaxTypeFInput) throw std::length_error("type F input too large");

    std::vector<uint8_t> longest(n);
    std::vector<uint16_t> distance(n);
    // The search is the bulk of the work, and each stretch of the input can
    // be searched on its own: a match reaches back no further than the
    // window, so a tree that starts a window before the stretch finds the
    // same longest matches as one that has seen everything before.
    const size_t stretches = std::clamp<size_t>(n / kStretch, 1, std::max(1u, std::thread::hardware_concurrency()));
    const size_t each = (n + stretches - 1) / stretches;
    std::vector<std::jthread> workers;
    for (size_t k = 1; k < stretches; ++k)
        workers.emplace_back([&, k] { find_matches(data, k * each, std::min(n, (k + 1) * each), longest, distance); });
    find_matches(data, 0, std::min(n, each), longest, distance);
    workers.clear();

    std::vector<uint8_t> out;
    out.reserve(n + n / 8 + 8);
    groups::Writer<false> flags(out);
    parse::smallest_parse(kCosts, longest.data(), n, [&](size_t i, parse::Choice choice, uint32_t length) {
        if (choice == parse::Choice::literal) {
            flags.item(false);
            out.push_back(data[i]);
            return;
        }
        flags.item(true);
        const uint32_t w = (kWindow - distance[i]) << 4;
        if (choice == parse::Choice::short_ref) {
            out.push_back(static_cast<uint8_t>(w | length));
            out.push_back(static_cast<uint8_t>(w >> 8));
        } else {
            out.push_back(static_cast<uint8_t>(w));
            out.push_back(static_cast<uint8_t>(w >> 8));
            out.push_back(static_cast<uint8_t>(length));
        }
    });
    // The end marker: a long-form reference word with a length byte of 0.
    flags.item(true);
    out.insert(out.end(), {0, 0, 0});
    return out;
}

}  // namespace varnex
