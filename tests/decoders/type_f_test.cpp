#include "decoders/type_f.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/heap.h"
#include "decoders/capacity.h"
#include "diagnostics/messages.h"
#include "platform/file_source.h"
#include "support/checks.h"
#include "support/formats.h"
#include "support/reference.h"

namespace varnex::test {
namespace {

struct Expansion {
    Block block;
    int32_t out_size;
    std::string err;
    long position;

    Bytes bytes() const { return Bytes(block.data(), block.data() + (out_size > 0 ? out_size : 0)); }
};

// The heap the expansions of this file take their blocks from.
Heap heap;

Expansion expand(const Bytes& stream, int32_t stored_size) {
    Stream s = stream_of(stream);
    FileSource input(s.get(), false);
    Reported r = as_reported(expand_type_f(heap, input, stored_size));
    return {std::move(r.block), r.out_size, r.err, std::ftell(s.get())};
}

// An accepted expansion: exactly the expected bytes in a block of exactly
// that size, silently, with the stream just after the end marker.
void expect_expands_to(const Bytes& stream, const Bytes& want, const std::string& name,
                       long end_of_stream = -1) {
    const Expansion e = expand(stream, 0);
    ASSERT_EQ(e.out_size, static_cast<int32_t>(want.size())) << name << e.err;
    EXPECT_EQ(e.block.capacity(), e.out_size) << name;
    EXPECT_TRUE(e.bytes() == want) << name;
    EXPECT_EQ(e.err, "") << name;
    EXPECT_EQ(e.position, end_of_stream < 0 ? static_cast<long>(stream.size()) : end_of_stream) << name;
}

// A failure: reported once, nothing handed out, the heap as it was.
void expect_fails(const Bytes& stream, const Message& m, const std::string& name) {
    const uint32_t in_use = heap.in_use;
    const Expansion e = expand(stream, 0);
    EXPECT_EQ(e.out_size, -1) << name;
    EXPECT_FALSE(e.block) << name;
    EXPECT_EQ(e.err, diagnostic(m)) << name;
    EXPECT_EQ(heap.in_use, in_use) << name;
}

Bytes repeat(const Bytes& unit, size_t times) {
    Bytes out;
    for (size_t i = 0; i < times; ++i) out.insert(out.end(), unit.begin(), unit.end());
    return out;
}

TEST(ExpandTypeF, RoundTripsTheEncoder) {
    const Bytes text = repeat(bytes_of("The quick brown fox jumps over the lazy dog; "), 300);
    const Bytes runs = Bytes(300, 'a') + Bytes(17, 'b') + Bytes{'c'} + Bytes(5000, 0) + Bytes{1, 2};
    const Bytes far = plain_data(4096, 3) + plain_data(60, 3) + plain_data(5000, 4);
    const Bytes mixed = plain_data(700, 9) + text + plain_data(700, 9) + runs;
    const struct {
        const char* name;
        Bytes data;
    } cases[] = {
        {"text", text}, {"runs", runs}, {"random", plain_data(3000)}, {"distance 4096", far},
        {"mixed", mixed}, {"one byte", {0x5A}}, {"two bytes", {0, 0}},
    };
    for (const auto& c : cases) expect_expands_to(greedy_type_f(c.data), c.data, c.name);
}

TEST(ExpandTypeF, ItemsAsTheFormatDefinesThem) {
    Bytes distinct(4096);
    for (size_t i = 0; i < distinct.size(); ++i) distinct[i] = static_cast<uint8_t>(i * 7 + i / 256);
    const Bytes abc = bytes_of("abc");
    const struct {
        const char* name;
        Bytes stream;
        Bytes want;
    } cases[] = {
        {"literal + D 1 L 10", TypeFWriter().literal(0x41).reference(1, 10).finish(), Bytes(11, 0x41)},
        {"P 4095 is distance 1", TypeFWriter().literal('z').raw_reference(0xFFF4, {}).finish(), Bytes(5, 'z')},
        {"P 0 is distance 4096", TypeFWriter().literals(distinct).raw_reference(0x0003, {}).finish(),
         distinct + Bytes(distinct.begin(), distinct.begin() + 3)},
        {"nibble 5", TypeFWriter().literals(abc).raw_reference(0xFFE5, {}).finish(), bytes_of("abcbcbcb")},
        {"nibble 0 + length 5", TypeFWriter().literals(abc).raw_reference(0xFFE0, 5).finish(), bytes_of("abcbcbcb")},
        {"length 255 overlapping", TypeFWriter().literal('q').reference(1, 255).finish(), Bytes(256, 'q')},
        {"length 1", TypeFWriter().literals(abc).reference(3, 1).finish(), bytes_of("abca")},
        {"end marker with P bits set", TypeFWriter().literal(9).raw_reference(0xABC0, 0).unterminated(), Bytes{9}},
        {"items across groups", TypeFWriter().literals(plain_data(40)).reference(40, 40).finish(),
         plain_data(40) + plain_data(40)},
    };
    for (const auto& c : cases) expect_expands_to(c.stream, c.want, c.name);

    // The long form of a length takes exactly one byte more of the stream.
    EXPECT_EQ(TypeFWriter().literals(abc).raw_reference(0xFFE0, 5).finish().size(),
              TypeFWriter().literals(abc).raw_reference(0xFFE5, {}).finish().size() + 1);
}

TEST(ExpandTypeF, EndMarkerStopsMidGroupAndNothingAfterIsRead) {
    Bytes stream = TypeFWriter().literal('A').literal('B').finish();
    // The flag word's 13 bits after the marker announce references that must
    // never be taken; the bytes behind the marker are no stream either.
    stream[0] = 0xFF;
    stream[1] |= 0x1F;
    const long end = static_cast<long>(stream.size());
    expect_expands_to(stream + Bytes{0x00, 0x00, 0xEE, 0xEE, 0xEE}, bytes_of("AB"), "mid-group", end);
}

TEST(ExpandTypeF, StreamCutAnywhereIsAReadFailure) {
    // Flag words, literals, reference words and length bytes each cut in turn,
    // and a stream that ends cleanly after a full group without an end marker.
    const Bytes full = TypeFWriter()
                           .literals(bytes_of("abcdefgh"))
                           .reference(8, 8)
                           .reference(16, 40)
                           .literals(bytes_of("xyz"))
                           .reference(2, 20)
                           .finish();
    ASSERT_GT(full.size(), 18u);
    for (size_t cut = 0; cut < full.size(); ++cut)
        expect_fails(Bytes(full.begin(), full.begin() + static_cast<long>(cut)), msg::data_read_failed,
                     "cut at " + std::to_string(cut));
    expect_fails(TypeFWriter().literals(plain_data(16)).unterminated(), msg::data_read_failed, "full group");
    expect_fails(TypeFWriter().literals(plain_data(32)).unterminated(), msg::data_read_failed, "two groups");
}

TEST(ExpandTypeF, ReferenceBeforeTheFirstOutputByteFails) {
    expect_fails(TypeFWriter().reference(1, 1).finish(), msg::data_read_failed, "first item");
    expect_fails(TypeFWriter().literals(bytes_of("abc")).reference(4, 2).finish(), msg::data_read_failed, "D 4 at 3");
    expect_fails(TypeFWriter().literals(bytes_of("abc")).reference(4096, 2).finish(), msg::data_read_failed, "D 4096");
    expect_expands_to(TypeFWriter().literals(bytes_of("abc")).reference(3, 2).finish(), bytes_of("abcab"), "D 3 at 3");
}

TEST(ExpandTypeF, AcceptsWhenLargerOrAnSgImageAboveTheThreshold) {
    Bytes lower_sg = sg_image(1, 1, 37);
    lower_sg[0] = 's';
    lower_sg[1] = 'g';
    const struct {
        const char* name;
        Bytes data;
        int32_t stored_size;
        bool accepted;
    } cases[] = {
        {"larger", plain_data(10), 9, true},
        {"equal", plain_data(10), 10, false},
        {"smaller", plain_data(10), 11, false},
        {"SG 37, equal", sg_image(1, 1, 37), 37, true},
        {"SG 37, smaller", sg_image(80, 200, 37), 1000, true},
        {"SG 36, equal", sg_image(1, 1, 36), 36, false},
        {"sg 37, lower case", lower_sg, 37, false},
        {"SG 37, width 81", sg_image(81, 1, 37), 37, false},
        {"SG 5000, larger", sg_image(40, 100, 5000), 3, true},
        {"only the end marker", {}, 3, false},
    };
    for (const auto& c : cases) {
        const uint32_t in_use = heap.in_use;
        const Bytes stream = greedy_type_f(c.data);
        const Expansion e = expand(stream, c.stored_size);
        EXPECT_EQ(e.err, "") << c.name;
        EXPECT_EQ(e.position, static_cast<long>(stream.size())) << c.name;
        if (c.accepted) {
            EXPECT_EQ(e.out_size, static_cast<int32_t>(c.data.size())) << c.name;
            EXPECT_TRUE(e.bytes() == c.data) << c.name;
        } else {
            EXPECT_EQ(e.out_size, 0) << c.name;
            EXPECT_FALSE(e.block) << c.name;
            EXPECT_EQ(heap.in_use, in_use) << c.name;
        }
    }
}

class ExpandTypeFCapacity : public testing::Test {
protected:
    void TearDown() override { heap.budget = kHeapBudget; }

    // The block will hold exactly capacity bytes.
    static void limit_capacity_to(uint32_t capacity) {
        heap.budget = heap.in_use + static_cast<uint32_t>(kDecoderReserve) + capacity;
    }
};

TEST_F(ExpandTypeFCapacity, OutputMayFillTheBlockButNotOverflowIt) {
    const Bytes head = plain_data(99);
    const Bytes ninety = plain_data(90, 2);
    limit_capacity_to(100);
    expect_expands_to(TypeFWriter().literals(head).literal(1).finish(), head + Bytes{1}, "literal reaches C");
    expect_expands_to(TypeFWriter().literals(ninety).reference(90, 10).finish(),
                      ninety + Bytes(ninety.begin(), ninety.begin() + 10), "reference reaches C");
    expect_fails(TypeFWriter().literals(head).literal(1).literal(2).finish(), msg::expand_capacity, "literal past C");
    expect_fails(TypeFWriter().literals(ninety).reference(90, 11).finish(), msg::expand_capacity,
                 "reference past C");
    // The test comes before the item's bytes are read: a missing literal byte
    // past the capacity is still the capacity failure.
    Bytes cut = TypeFWriter().literals(plain_data(100)).literal(0).unterminated();
    cut.pop_back();
    expect_fails(cut, msg::expand_capacity, "missing byte past C");
}

// Past the first 4 KiB of output, with room to spare, whole groups are
// expanded without a check per item: every kind of item there, and every
// way the room or the stream can run out as a group nears it, must give
// what the byte-at-a-time expander gives.
TEST_F(ExpandTypeFCapacity, ItemsFarIntoTheOutputAgreeWithTheByteAtATimeExpander) {
    TypeFWriter w;
    w.literals(plain_data(4500, 5));
    for (int round = 0; round < 40; ++round) {
        w.literals(plain_data(static_cast<size_t>(round % 17), static_cast<uint8_t>(round)))
            .reference(4096, 3)
            .reference(1, 255)           // one byte repeated, long form
            .reference(3, 40)            // a short pattern repeated
            .reference(9, 15)
            .reference(15, 17, true)
            .reference(16, 16)
            .reference(100 + round, 200)  // a long copy in 16-byte pieces
            .literal(static_cast<uint8_t>(round))
            .reference(2000, 1);
    }
    const Bytes stream = w.finish();
    const std::optional<Bytes> whole = expand_type_f_reference(stream, SIZE_MAX);
    ASSERT_TRUE(whole);
    const size_t size = whole->size();
    ASSERT_GT(size, 4096u * 4);

    for (size_t capacity = size - 4200; capacity <= size + 4200; capacity += 7) {
        const std::string name = "capacity " + std::to_string(capacity);
        limit_capacity_to(static_cast<uint32_t>(capacity));
        if (capacity >= size)
            expect_expands_to(stream, *whole, name);
        else
            expect_fails(stream, msg::expand_capacity, name);
    }
    heap.budget = kHeapBudget;
    // Cut within the last groups: the stream ends before its end marker.
    for (size_t cut = stream.size() - 300; cut < stream.size(); ++cut) {
        const Bytes part(stream.begin(), stream.begin() + static_cast<long>(cut));
        ASSERT_FALSE(expand_type_f_reference(part, SIZE_MAX)) << cut;
        expect_fails(part, msg::data_read_failed, "cut at " + std::to_string(cut));
    }
}

TEST_F(ExpandTypeFCapacity, NoRoomLeftForTheBlock) {
    for (const uint32_t reserve_short : {0u, 1u, 29999u}) {
        heap.budget = heap.in_use + static_cast<uint32_t>(kDecoderReserve) - reserve_short;
        const std::string name = "short by " + std::to_string(reserve_short);
        expect_fails(TypeFWriter().literal(1).finish(), msg::expand_capacity, name + ", literal");
        expect_fails(TypeFWriter().reference(1, 1).finish(), msg::expand_capacity, name + ", reference");

        const Expansion e = expand(TypeFWriter().finish(), 3);
        EXPECT_EQ(e.out_size, 0) << name;
        EXPECT_FALSE(e.block) << name;
        EXPECT_EQ(e.err, "") << name;
    }
}

}  // namespace
}  // namespace varnex::test
