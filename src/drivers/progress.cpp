#include "drivers/progress.h"

#include <cstdio>

#include "platform/printable.h"
#include "platform/heap.h"

namespace varnex {

void print_progress(const std::string& name, int32_t stored_size, int32_t size) {
    const std::string shown = printable(name);
    if (stored_size == size)
        std::printf("%-15s %ld\n", shown.c_str(), static_cast<long>(size));
    else
        std::printf("%-15s %ld -> %ld\n", shown.c_str(), static_cast<long>(stored_size), static_cast<long>(size));
}

void check_heap_after_entry(uint32_t figure_before) {
    if (free_heap_figure() != figure_before) std::printf("heap left unmatch!\n");
}

}  // namespace varnex
