#include "encoders/plane_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "encoders/expand.h"
#include "support/formats.h"

namespace varnex::test {
namespace {

constexpr size_t kWindowUnits = 8192;
constexpr size_t kNone = SIZE_MAX / 4;

// Header parts of 44 bytes (kind E: 11 whole units) and of 46 (kind N: the
// units start 2 bytes in).
const SpriteFrames kE{'E', {frame(4, 2, 0)}};
const SpriteFrames kN{'N', {frame(4, 2, 1, 3, 5)}};

// The encoder's stream of planes after the set's header part, which the
// program must build back into those planes.
Bytes encode_checked(const SpriteFrames& set, const Bytes& planes, const std::string& name) {
    Bytes stream = varnex::encode_planes(plane_window(set), planes);
    const std::optional<Bytes> back = expand_plane_stream(set, stream);
    EXPECT_TRUE(back.has_value()) << name << ": the builder refuses the stream";
    if (back) {
        EXPECT_TRUE(*back == planes) << name << ": the stream builds other planes";
    }
    return stream;
}

// The least size of any plane stream that builds planes after window, by
// trying every stream: at each unit a 4-byte literal, or a reference of every
// distance (1 to 8192 units, none before the start of the window) and every
// count whose byte-by-byte copy makes the right bytes, in the short form
// (counts up to 7) and in the long form; then the end marker. As for type F,
// each position and fill of the open group is worked out once.
class EveryStream {
public:
    EveryStream(const Bytes& window, const Bytes& planes)
        : out_(window + planes), start_(window.size()), units_(planes.size() / 4), least_(16 * (units_ + 1), kNone) {}

    size_t least() { return rest(0, 0); }

private:
    size_t rest(size_t u, size_t k) {
        const size_t flag = k == 0 ? 2 : 0;
        const size_t next = (k + 1) % 16;
        if (u == units_) return flag + 4;
        size_t& least = least_[16 * u + k];
        if (least != kNone) return least;
        least = flag + 4 + rest(u + 1, next);
        const size_t at = start_ + 4 * u;
        for (size_t d = 1; d <= kWindowUnits && 4 * d <= at; ++d) {
            for (size_t count = 1; count <= std::min<size_t>(65535, units_ - u); ++count) {
                bool same = true;
                for (size_t t = 4 * (count - 1); t < 4 * count; ++t)
                    same = same && out_[at + t] == out_[at + t - 4 * d];
                if (!same) break;
                if (count <= 7) least = std::min(least, flag + 2 + rest(u + count, next));
                least = std::min(least, flag + 4 + rest(u + count, next));
            }
        }
        return least;
    }

    Bytes out_;
    size_t start_;
    size_t units_;
    std::vector<size_t> least_;
};

// The 4 bytes of unit u of the window, counted from where the planes begin.
Bytes window_unit(const Bytes& window, size_t u) {
    const size_t at = window.size() % 4 + 4 * u;
    return Bytes(window.begin() + static_cast<ptrdiff_t>(at), window.begin() + static_cast<ptrdiff_t>(at + 4));
}

// A unit of its own: no header part holds it.
Bytes own_unit(uint32_t n) { return {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), 0xEE, 0xDD}; }

// Units 0 to count - 1 of their own, all different.
Bytes own_units(uint32_t count) {
    Bytes out;
    for (uint32_t k = 0; k < count; ++k) {
        const Bytes u = own_unit(k);
        out.insert(out.end(), u.begin(), u.end());
    }
    return out;
}

Bytes units_of(const std::vector<Bytes>& units) {
    Bytes out;
    for (const Bytes& u : units) out.insert(out.end(), u.begin(), u.end());
    return out;
}

TEST(PlaneStreamEncoder, EveryShortInputIsAsSmallAsAnyStream) {
    // Every sequence of up to 5 units drawn from two of the header part and
    // two of their own, after both kinds of header alignment.
    for (const SpriteFrames* set : {&kE, &kN}) {
        const Bytes& window = plane_window(*set);
        const std::vector<Bytes> letters = {window_unit(window, 0), window_unit(window, 3), own_unit(1), own_unit(2)};
        for (unsigned size = 0; size <= 5; ++size) {
            unsigned count = 1;
            for (unsigned k = 0; k < size; ++k) count *= 4;
            for (unsigned code = 0; code < count; ++code) {
                std::vector<Bytes> units;
                for (unsigned k = 0, c = code; k < size; ++k, c /= 4) units.push_back(letters[c % 4]);
                const Bytes planes = units_of(units);
                const std::string name = std::string(1, static_cast<char>(set->kind)) + " code " +
                                         std::to_string(code) + " of " + std::to_string(size);
                EXPECT_EQ(encode_checked(*set, planes, name).size(), EveryStream(window, planes).least()) << name;
            }
        }
    }
}

TEST(PlaneStreamEncoder, SmallRandomInputsAreAsSmallAsAnyStream) {
    std::mt19937 rng(4242);
    for (int round = 0; round < 160; ++round) {
        const SpriteFrames& set = round % 2 == 0 ? kE : kN;
        const Bytes& window = plane_window(set);
        const unsigned letters = std::vector<unsigned>{2, 3, 6, 40}[round % 4];
        std::vector<Bytes> units;
        for (size_t k = 0, size = 8 + rng() % 25; k < size; ++k) {
            const unsigned pick = rng() % letters;
            units.push_back(pick % 3 == 0 ? window_unit(window, pick % 11) : own_unit(pick));
        }
        const Bytes planes = units_of(units);
        const std::string name = std::to_string(round);
        EXPECT_EQ(encode_checked(set, planes, name).size(), EveryStream(window, planes).least()) << name;
    }
}

TEST(PlaneStreamEncoder, ReferencesReachIntoTheHeaderPart) {
    const Bytes& e = plane_window(kE);
    const Bytes& n = plane_window(kN);
    ASSERT_EQ(e.size() % 4, 0u);
    ASSERT_EQ(n.size() % 4, 2u);
    const struct {
        const char* name;
        const SpriteFrames& set;
        Bytes planes;
        size_t size;
    } cases[] = {
        // The palette again, 8 units: one long reference into the header.
        {"palette, kind E", kE, Bytes(e.begin() + 8, e.begin() + 40), 2 + 4 + 4},
        // Behind the 6-byte records the units start 2 bytes in: the 8 units
        // from byte 10 on are one reference, those from byte 8 on none (the
        // palette's bytes all differ, so nothing else repeats either).
        {"palette, kind N, in step", kN, Bytes(n.begin() + 10, n.begin() + 42), 2 + 4 + 4},
        {"palette, kind N, out of step", kN, Bytes(n.begin() + 8, n.begin() + 40), 2 + 32 + 4},
        // The first unit of the set, from 8192 units back: the planes' first
        // 8181 units of their own, then the whole header part again.
        {"distance 8192", kE, own_units(8181) + e, 8181 * 4 + 4 + 4 + 2 * 512},
        {"distance 8193", kE, own_units(8182) + e, 8193 * 4 + 4 + 2 * 513},
    };
    for (const auto& c : cases) EXPECT_EQ(encode_checked(c.set, c.planes, c.name).size(), c.size) << c.name;
}

TEST(PlaneStreamEncoder, EdgesOfTheFormatTakeTheSizesTheyMust) {
    const Bytes unit = own_unit(7);
    const auto run = [&](size_t units) {
        Bytes out;
        for (size_t k = 0; k < units; ++k) out.insert(out.end(), unit.begin(), unit.end());
        return out;
    };
    const Bytes far = own_units(8192);
    const Bytes head(far.begin(), far.begin() + 64);
    const struct {
        const char* name;
        Bytes planes;
        size_t size;
    } cases[] = {
        // Flag word, then the end marker alone.
        {"no planes", {}, 2 + 4},
        // 15 literals and the end marker fill one group; a 16th literal
        // pushes the end marker into a group of its own.
        {"15 literals", Bytes(far.begin(), far.begin() + 60), 2 + 60 + 4},
        {"16 literals", Bytes(far.begin(), far.begin() + 64), 2 + 64 + 2 + 4},
        // A literal, then one reference: short up to 7 units, long from 8.
        {"run of 8 units", run(8), 2 + 4 + 2 + 4},
        {"run of 9 units", run(9), 2 + 4 + 4 + 4},
        // Up to 65535 units a reference; one more is a short one.
        {"run of 65536 units", run(65536), 2 + 4 + 4 + 4},
        {"run of 65537 units", run(65537), 2 + 4 + 4 + 2 + 4},
        // 8192 literals, then their first 16 units again from 8192 back.
        {"copy from 8192 units back", far + head, 8192 * 4 + 4 + 4 + 2 * 513},
    };
    for (const auto& c : cases) EXPECT_EQ(encode_checked(kE, c.planes, c.name).size(), c.size) << c.name;
    EXPECT_TRUE(varnex::encode_planes(plane_window(kE), {}) == (Bytes{0x80, 0x00, 0x00, 0x00, 0x00, 0x00}));
}

TEST(PlaneStreamEncoder, LongInputsKeepTheirLeastSize) {
    // Segments of 14 units seen nowhere else and a copy of their first two:
    // a short reference is always the better choice, and the size follows.
    // Long enough (400,000 units) for costs to outgrow any narrow counter.
    constexpr size_t kSegments = 25000;
    Bytes planes;
    for (uint32_t s = 0, k = 0; s < kSegments; ++s) {
        Bytes segment;
        for (int u = 0; u < 14; ++u, ++k)
            segment.insert(segment.end(), {static_cast<uint8_t>(k), static_cast<uint8_t>(k >> 8),
                                           static_cast<uint8_t>(k >> 16), 0xD1});
        const Bytes first_two(segment.begin(), segment.begin() + 8);
        segment.insert(segment.end(), first_two.begin(), first_two.end());
        planes.insert(planes.end(), segment.begin(), segment.end());
    }
    const size_t items = 15 * kSegments + 1;
    EXPECT_EQ(encode_checked(kE, planes, "segments").size(), kSegments * (14 * 4 + 2) + 4 + 2 * ((items + 15) / 16));
}

TEST(PlaneStreamEncoder, RefusesPlanesOfPartUnits) {
    const Bytes& window = plane_window(kE);
    for (const size_t size : {1, 2, 3, 5})
        EXPECT_THROW(varnex::encode_planes(window, Bytes(size, 0)), std::invalid_argument);
}

}  // namespace
}  // namespace varnex::test
