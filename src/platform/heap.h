// The program's heap: every block goes through it, so that the free-heap
// figure can be taken the same way at every call. It models the DOS heap as a
// fixed budget less the bytes in use.
#pragma once
#include <cstddef>
#include <cstdint>

namespace varnex {

// Memory the program may hold in blocks at once.
inline constexpr uint32_t kHeapBudget = 64u * 1024u * 1024u;

// A new block of size bytes, or null when size is 0 or less, when the block
// would take the bytes in use past the budget, or when the host refuses it.
void* heap_alloc(int32_t size);

// Releases a block from heap_alloc; null is ignored.
void heap_free(void* block);

// Reduces a block to size bytes (1 or more, at most its size), keeping its
// first size bytes. Returns the block, which may have moved; on a refusal the
// old block is returned unchanged.
void* heap_shrink(void* block, int32_t size);

// Bytes that further allocations can still take: the budget less the bytes in
// use. Allocates nothing. A request of this figure less 30000 bytes, when that
// is above 0, succeeds (unless the host itself runs out of memory).
uint32_t free_heap_figure();

// Asks the host for huge pages under memory of 4 MiB or more that is about
// to be written from its first byte on; smaller memory, and hosts without
// the advice, are left as they are.
void advise_huge_pages(void* start, size_t size);

// Bytes held in blocks now.
uint32_t heap_bytes_in_use();

// Sets the budget (tests use it to reach the capacity failures).
void heap_set_budget(uint32_t bytes);
uint32_t heap_budget();

}  // namespace varnex
