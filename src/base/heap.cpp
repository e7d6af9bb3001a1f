/*
 * Hands out malloc blocks against the heap's budget. The caller's address lies kHeader bytes into
 * the real allocation, so header_of must be applied before a block goes back to free or realloc.
 * The budget counts the sizes asked for, not the headers.
 */
#include "base/heap.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace varnex {
namespace {

// Each block carries its size in front of it, so that release and shrink
// can keep the count of bytes in use exact.
constexpr size_t kHeader = 16;

unsigned char* header_of(void* block) { return static_cast<unsigned char*>(block) - kHeader; }

uint32_t size_of(void* block) {
    uint32_t size;
    std::memcpy(&size, header_of(block), sizeof size);
    return size;
}

void set_size(unsigned char* header, uint32_t size) { std::memcpy(header, &size, sizeof size); }

}  // namespace

void* heap_alloc(Heap& heap, int32_t size, bool advised) {
    if (size <= 0) return nullptr;
    const uint32_t want = static_cast<uint32_t>(size);
    // The first test guards the subtraction: with a budget of 100 and 120 in use, 100 - 120 would
    // wrap to a huge unsigned figure and let the request through.
    if (heap.in_use > heap.budget || want > heap.budget - heap.in_use) return nullptr;
    auto* header = static_cast<unsigned char*>(std::malloc(kHeader + want));
    if (header == nullptr) return nullptr;
    // Told before set_size makes the first write to the block.
    if (advised && heap.advice != nullptr) heap.advice(header, kHeader + want);
    set_size(header, want);
    heap.in_use += want;
    return header + kHeader;
}

void heap_advise(const Heap& heap, void* start, size_t size) {
    if (heap.advice != nullptr) heap.advice(start, size);
}

void heap_free(Heap& heap, void* block) {
    if (block == nullptr) return;
    heap.in_use -= size_of(block);
    std::free(header_of(block));
}

void* heap_shrink(Heap& heap, void* block, int32_t size) {
    if (block == nullptr || size <= 0) return block;
    const uint32_t old_size = size_of(block);
    const uint32_t want = static_cast<uint32_t>(size);
    if (want >= old_size) return block;
    auto* header = static_cast<unsigned char*>(std::realloc(header_of(block), kHeader + want));
    // A failed realloc leaves the old block valid, so its recorded size and in_use must stay as
    // they are.
    if (header == nullptr) return block;
    set_size(header, want);
    heap.in_use -= old_size - want;
    return header + kHeader;
}

uint32_t free_heap_figure(const Heap& heap) { return heap.in_use >= heap.budget ? 0 : heap.budget - heap.in_use; }

}  // namespace varnex
