#include "decoders/output_pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "base/heap.h"
#include "decoders/sprite_set.h"
#include "decoders/type_f.h"
#include "support/formats.h"

namespace varnex::test {
namespace {

// What the heap's advice was told in one decode of memory of 1 MiB or more
// (the blocks of the decoder's records are told of as they are taken): the
// lowest start and the highest end.
struct Told {
    uintptr_t lowest = UINTPTR_MAX;
    uintptr_t highest = 0;
};
Told told;

void record(void* start, size_t size) {
    if (size < (1u << 20)) return;
    const auto at = reinterpret_cast<uintptr_t>(start);
    if (at < told.lowest) told.lowest = at;
    if (at + size > told.highest) told.highest = at + size;
}

// A type F stream of size bytes: a literal, then long references.
Bytes type_f_output(int32_t size) { return type_f_run(size, 0x5A); }

// A sprite set whose plane stream expands to about size bytes: one unit,
// then references of 200 units.
Bytes sprite_output(int32_t size) {
    PlaneWriter planes;
    planes.literal(1, 2, 3, 4);
    for (int32_t left = size - 4; left > 0; left -= 800) planes.reference(4, left < 800 ? (left + 3) / 4 : 200);
    return frame_list('E', {frame(4, 4, 0)}) + planes.finish();
}

// The decoder's output block is told of only as far as the output fills
// it, and, once the output is large, of nearly all of that: advice for the
// whole block would leave the last huge page the output reaches resident
// to its end. Small outputs are told of nothing. (Outputs that expand
// evenly: the part told of is the expected one.) Input that runs past its
// stated size leaves nothing to go by: all of the block is told of.
TEST(OutputPages, TheAdviceCoversWhatTheOutputFillsAndNoMore) {
    const Bytes palette = palette_block(2);
    struct Row {
        const char* what;
        std::function<Decoded(Heap&, ByteSource&, int32_t)> decode;
        Bytes entry;
        bool size_stated = true;  // false: a stored size of 1, as the input has no size to go by
    } rows[] = {
        {"type F, 12 MiB", [](Heap& h, ByteSource& in, int32_t size) { return expand_type_f(h, in, size); },
         type_f_output(12 << 20)},
        {"type F, 100 KiB", [](Heap& h, ByteSource& in, int32_t size) { return expand_type_f(h, in, size); },
         type_f_output(100 << 10)},
        {"sprite set, 12 MiB",
         [&](Heap& h, ByteSource& in, int32_t size) { return build_sprite_set(h, in, 'E', size, palette.data()); },
         sprite_output(12 << 20)},
        {"type F, 12 MiB, stored size 1",
         [](Heap& h, ByteSource& in, int32_t size) { return expand_type_f(h, in, size); }, type_f_output(12 << 20),
         false},
        {"sprite set, 12 MiB, stored size 1",
         [&](Heap& h, ByteSource& in, int32_t size) { return build_sprite_set(h, in, 'E', size, palette.data()); },
         sprite_output(12 << 20), false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        told = Told{};
        Heap heap(kHeapBudget, record);
        MemorySource input(r.entry);
        const Decoded d = r.decode(heap, input, r.size_stated ? static_cast<int32_t>(r.entry.size()) : 1);
        ASSERT_EQ(d.status, DecodeStatus::accepted);
        if (!r.size_stated) {
            // No ratio to go by: the whole block, as before the output.
            EXPECT_GT(told.highest - told.lowest, uintptr_t{32} << 20);
            continue;
        }
        if (d.size < (4 << 20)) {
            EXPECT_EQ(told.highest, 0u) << "told of " << told.highest - told.lowest << " bytes";
            continue;
        }
        // Each telling starts at the block's first byte (the block may move
        // when it is cut to the output's size).
        const uintptr_t span = told.highest - told.lowest;
        EXPECT_LE(span, static_cast<uintptr_t>(d.size));
        EXPECT_GE(span, static_cast<uintptr_t>(d.size) - (2u << 20));
    }
}

}  // namespace
}  // namespace varnex::test
