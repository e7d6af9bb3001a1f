// The program's heap: every block goes through it, so that the free-heap
// figure can be taken the same way at every call. It models the DOS heap as a
// fixed budget less the bytes in use.
//
// Each run holds a heap of its own and every block knows the heap it came
// from. One heap is used by one thread at a time; heaps of different runs
// share nothing, so runs on different threads do not disturb each other's
// figures.
#pragma once
#include <cstddef>
#include <cstdint>

namespace varnex {

// Memory a run may hold in blocks at once.
inline constexpr uint32_t kHeapBudget = 64u * 1024u * 1024u;

// Told of memory about to be written from its first byte on, each new block
// and what a caller tells of one (heap_advise), so that the host may back
// it well (the platform's advise_huge_pages).
using MemoryAdvice = void (*)(void* start, size_t size);

// A run's heap. Blocks point at it, so it neither copies nor moves, and it
// outlives every block taken from it.
struct Heap {
    explicit Heap(uint32_t budget_bytes = kHeapBudget, MemoryAdvice advice_hook = nullptr)
        : budget(budget_bytes), advice(advice_hook) {}
    Heap(const Heap&) = delete;
    Heap& operator=(const Heap&) = delete;

    uint32_t budget;      // tests lower it to reach the capacity failures
    uint32_t in_use = 0;  // bytes held in blocks now
    MemoryAdvice advice;  // null: no advice
};

// A new block of size bytes, or null when size is 0 or less, when the block
// would take the bytes in use past the budget, or when the host refuses it.
// The advice is told of the whole block unless advised is false: a block
// that its writer may fill only in part, which tells of what it will fill
// itself.
void* heap_alloc(Heap& heap, int32_t size, bool advised = true);

// Tells the heap's advice of size bytes from start, memory of a block that
// is about to be written from start on.
void heap_advise(const Heap& heap, void* start, size_t size);

// Releases a block that heap_alloc took from the same heap; null is ignored.
void heap_free(Heap& heap, void* block);

// Reduces a block to size bytes (1 or more, at most its size), keeping its
// first size bytes. Returns the block, which may have moved; on a refusal the
// old block is returned unchanged.
void* heap_shrink(Heap& heap, void* block, int32_t size);

// Bytes that further allocations can still take: the budget less the bytes in
// use. Allocates nothing. A request of this figure less 30000 bytes, when that
// is above 0, succeeds (unless the host itself runs out of memory).
uint32_t free_heap_figure(const Heap& heap);

}  // namespace varnex
