// What both drivers print per entry, and the check that an entry left the
// heap as it found it.
#pragma once
#include <cstdint>
#include <string>

namespace varnex {

// "%-15s %ld\n" when the stored and handed-out sizes agree, else
// "%-15s %ld -> %ld\n" with the stored size first. Control bytes of the
// name are shown as '?'.
void print_progress(const std::string& name, int32_t stored_size, int32_t size);

// Prints "heap left unmatch!" when the free-heap figure differs from before.
void check_heap_after_entry(uint32_t figure_before);

}  // namespace varnex
