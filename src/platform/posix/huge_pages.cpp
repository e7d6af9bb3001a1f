/*
 * Advises huge pages for the whole 2 MiB steps inside a block, its start rounded up and its end
 * down.
 */
#include "platform/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace varnex {

void advise_huge_pages([[maybe_unused]] void* start, [[maybe_unused]] size_t size) {
#if defined(MADV_HUGEPAGE)
    constexpr uintptr_t kHugePage = 2u << 20;
    constexpr size_t kHugeBlock = 4u << 20;
    if (size < kHugeBlock) return;
    // For a 4 MiB block at 0x100000, first is 0x200000 and end 0x400000.
    const uintptr_t first = (reinterpret_cast<uintptr_t>(start) + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(start) + size) & ~(kHugePage - 1);
    if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#endif
}

}  // namespace varnex
