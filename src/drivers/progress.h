// The line each written entry gets on standard output.
#pragma once
#include <cstdint>
#include <string>

namespace varnex {

// "%-15s %ld\n" when the stored and handed-out sizes agree, else
// "%-15s %ld -> %ld\n" with the stored size first. Control bytes of the
// name are shown as '?'.
std::string progress_line(const std::string& name, int32_t stored_size, int32_t size);

void print_progress(const std::string& name, int32_t stored_size, int32_t size);

}  // namespace varnex
