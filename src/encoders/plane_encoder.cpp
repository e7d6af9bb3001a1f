#include "encoders/plane_encoder.h"

#include <cstring>
#include <stdexcept>

#include "encoders/flag_groups.h"
#include "encoders/match_tree.h"
#include "encoders/smallest_parse.h"

namespace varnex {
namespace {

// In units of 4 bytes.
constexpr uint32_t kWindow = 8192;
constexpr uint32_t kLongest = kPlaneCosts.longest_max;

void put_be16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

}  // namespace

std::vector<uint8_t> encode_planes(std::span<const uint8_t> window, std::span<const uint8_t> planes) {
    if (planes.size() % 4 != 0) throw std::invalid_argument("plane data comes in 4-byte units");
    if (planes.size() >= kMaxPlaneInput || window.size() >= kMaxPlaneInput)
        throw std::length_error("plane input too large");

    // Distances are whole units, so a reference's source lies a whole number
    // of units before its destination: the header counts as the units that
    // end where the planes begin, its first window.size() % 4 bytes out of
    // reach. Units are compared as words; their order in the trees need only
    // be consistent.
    const size_t header_units = window.size() / 4;
    const size_t n = planes.size() / 4;
    std::vector<uint32_t> units(header_units + n);
    if (header_units > 0) std::memcpy(units.data(), window.data() + window.size() % 4, 4 * header_units);
    if (n > 0) std::memcpy(units.data() + header_units, planes.data(), planes.size());

    std::vector<uint16_t> longest(n);
    std::vector<uint16_t> distance(n);
    const unsigned key_bits = match::key_bits_for(units.size());
    match::Tree<uint32_t, kWindow, kLongest> tree(units.data(), units.size(), key_bits);
    for (size_t i = 0; i < header_units; ++i) tree.insert(i, match::key_of(units[i], key_bits));
    for (size_t j = 0; j < n; ++j) {
        const match::Match m = tree.insert(header_units + j, match::key_of(units[header_units + j], key_bits));
        longest[j] = static_cast<uint16_t>(m.length);
        distance[j] = static_cast<uint16_t>(m.distance);
    }

    std::vector<uint8_t> out;
    out.reserve(planes.size() + planes.size() / 32 + 8);
    groups::Writer<true> flags(out);
    parse::smallest_parse(kPlaneCosts, longest.data(), n, [&](size_t j, parse::Choice choice, uint32_t count) {
        if (choice == parse::Choice::literal) {
            flags.item(false);
            out.insert(out.end(), planes.begin() + static_cast<ptrdiff_t>(4 * j),
                       planes.begin() + static_cast<ptrdiff_t>(4 * j + 4));
            return;
        }
        flags.item(true);
        const uint32_t w = (kWindow - distance[j]) << 3;
        if (choice == parse::Choice::short_ref) {
            put_be16(out, w | count);
        } else {
            put_be16(out, w);
            put_be16(out, count);
        }
    });
    // The end marker: a long-form reference word with a count of 0.
    flags.item(true);
    out.insert(out.end(), {0, 0, 0, 0});
    return out;
}

}  // namespace varnex
