#include "encoders/smallest_parse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "encoders/least_cost.h"
#include "encoders/plane_encoder.h"
#include "encoders/type_f_encoder.h"

namespace varnex::test {
namespace {

// The two formats' costs, as the encoders define them.
constexpr const parse::Costs& kTypeF = kTypeFCosts;
constexpr const parse::Costs& kPlanes = kPlaneCosts;

struct Item {
    size_t at;
    parse::Choice choice;
    uint32_t length;
    bool operator==(const Item&) const = default;
};

// The items of the parse, worked out from the end in pieces of the given
// sizes (the last piece first; one piece for the whole when none are given).
template <class Lane>
std::vector<Item> items_of(const parse::Costs& c, const std::vector<uint32_t>& longest,
                           const std::vector<size_t>& pieces = {}, parse::Path path = parse::Path::fastest) {
    const size_t n = longest.size();
    std::vector<uint32_t> choices(n);
    parse::Parse<Lane, uint32_t> parse(c, longest.data(), n, choices.data(), path);
    size_t left = n;
    for (const size_t piece : pieces) {
        left -= std::min(left, piece);
        parse.back_to(left);
    }
    parse.back_to(0);
    std::vector<Item> items;
    parse.walk([&](size_t at, parse::Choice choice, uint32_t length) { items.push_back({at, choice, length}); });
    return items;
}

// The size of the stream the items make: every item's bytes, the end
// marker's, and a flag word for every 16 items.
uint64_t size_of(const parse::Costs& c, const std::vector<Item>& items) {
    uint64_t size = static_cast<uint64_t>(c.end_marker);
    for (const Item& item : items)
        size += static_cast<uint64_t>(item.choice == parse::Choice::literal     ? c.literal
                                      : item.choice == parse::Choice::short_ref ? c.short_ref
                                                                                : c.long_ref);
    return size + static_cast<uint64_t>(c.flag_word) * ((items.size() + 1 + 15) / 16);
}

// Longest matches as data makes them: no match, or a match that shrinks by
// one a position until it ends (or a longer one begins); and through runs
// the longest reach at every position, down to the end.
std::vector<uint32_t> longest_matches(std::mt19937& rng, size_t n, uint32_t cap, unsigned shape) {
    std::vector<uint32_t> longest(n);
    uint32_t m = 0;
    for (size_t i = 0; i < n; ++i) {
        m = m > 0 ? m - 1 : 0;
        const uint32_t r = rng();
        if (shape == 0 && r % 7 == 0) m = std::max<uint32_t>(m, 2 + r % 14);        // short matches
        if (shape == 1 && r % 50 == 0) m = std::max<uint32_t>(m, 1 + r % cap);      // long ones
        if (shape == 2 && r % 3 != 0) m = std::max<uint32_t>(m, 1 + (r >> 8) % 40); // all kinds
        if (shape == 3) m = r % 64 < 60 ? cap : 0;                                  // runs, broken
        longest[i] = static_cast<uint32_t>(std::min<size_t>({m, cap, n - i}));
    }
    return longest;
}

TEST(SmallestParse, NarrowLanesChooseAsWideOnesAndAsSmallAsThePlainCount) {
    // Long enough that the costs pass 2^16 several times over, which the
    // 16-bit lanes hold modulo 2^16 only.
    std::mt19937 rng(5150);
    for (unsigned shape = 0; shape < 4; ++shape) {
        const std::vector<uint32_t> longest = longest_matches(rng, 300000, kTypeF.longest_max, shape);
        const std::string name = "shape " + std::to_string(shape);
        const std::vector<Item> narrow = items_of<uint16_t>(kTypeF, longest);
        EXPECT_TRUE(narrow == items_of<uint32_t>(kTypeF, longest)) << name;
        EXPECT_EQ(size_of(kTypeF, narrow), least_cost(kTypeF, longest)) << name;
    }
}

TEST(SmallestParse, PlaneCostsAreAsSmallAsThePlainCount) {
    // A short reference is cheaper than a literal here, so one of a single
    // unit is worth it, and a match may reach 65535 units ahead.
    std::mt19937 rng(6160);
    for (unsigned shape = 0; shape < 4; ++shape) {
        const std::vector<uint32_t> longest = longest_matches(rng, 200000, kPlanes.longest_max, shape);
        EXPECT_EQ(size_of(kPlanes, items_of<uint32_t>(kPlanes, longest)), least_cost(kPlanes, longest))
            << "shape " << shape;
    }
}

TEST(SmallestParse, WorkedOutInPiecesItChoosesAsInOneGo) {
    std::mt19937 rng(7170);
    const std::vector<uint32_t> longest = longest_matches(rng, 100000, kTypeF.longest_max, 2);
    const std::vector<Item> whole = items_of<uint16_t>(kTypeF, longest);
    const std::vector<std::vector<size_t>> cuts = {{1}, {1, 1, 1, 0, 2}, {255, 256, 257}, {40000, 1, 59998}, {7, 99999}};
    for (const auto& pieces : cuts) EXPECT_TRUE(items_of<uint16_t>(kTypeF, longest, pieces) == whole);
}

TEST(SmallestParse, ThePortablePathChoosesAsTheFastest) {
    // Where the processor has a faster path, the portable one must still
    // choose alike, in one go and in pieces, and as cheaply as the plain
    // count.
    std::mt19937 rng(8180);
    for (unsigned shape = 0; shape < 4; ++shape) {
        const std::vector<uint32_t> longest = longest_matches(rng, 200000, kTypeF.longest_max, shape);
        const std::string name = "shape " + std::to_string(shape);
        const std::vector<Item> portable = items_of<uint16_t>(kTypeF, longest, {}, parse::Path::portable);
        EXPECT_TRUE(portable == items_of<uint16_t>(kTypeF, longest)) << name;
        EXPECT_TRUE(items_of<uint16_t>(kTypeF, longest, {3, 70000, 1}, parse::Path::portable) == portable) << name;
        EXPECT_EQ(size_of(kTypeF, portable), least_cost(kTypeF, longest)) << name;
    }
}

TEST(SmallestParse, EmptyAndTinyInputs) {
    for (const auto& longest : std::vector<std::vector<uint32_t>>{{}, {0}, {0, 1}, {0, 2, 1}, {0, 1, 0}}) {
        EXPECT_EQ(size_of(kTypeF, items_of<uint16_t>(kTypeF, longest)), least_cost(kTypeF, longest));
        EXPECT_EQ(size_of(kPlanes, items_of<uint32_t>(kPlanes, longest)), least_cost(kPlanes, longest));
    }
}

}  // namespace
}  // namespace varnex::test
