// The decoders' output block: sized once from the free-heap figure less a
// reserve that stays free while it is held.
#pragma once
#include <cstdint>

#include "base/block.h"
#include "base/heap.h"

namespace varnex {

inline constexpr int32_t kDecoderReserve = 30000;

// A block of the free-heap figure less the reserve; its capacity is 0 (and
// the block empty) when that is 0 or less or the heap refuses it. The output
// fills it only in part: the decoder tells the heap's advice of what it
// will fill as it goes (OutputPages).
inline Block allocate_output_block(Heap& heap) {
    const int32_t want = static_cast<int32_t>(free_heap_figure(heap)) - kDecoderReserve;
    if (want <= 0) return Block{};
    return Block::allocate(heap, want, false);
}

}  // namespace varnex
