// The line each written entry gets on standard output.
#pragma once
#include <cstdint>
#include <string>

#include "platform/text.h"

namespace varnex {

// "%-15s %ld\n" when the stored and handed-out sizes agree, else
// "%-15s %ld -> %ld\n" with the stored size first. The name is shown as a
// name from data is (control bytes as '?'), in 15 columns: a double-byte
// character takes two, whichever the text mode.
std::string progress_line(const std::string& name, int32_t stored_size, int32_t size,
                          TextMode mode = TextMode::bytes);

void print_progress(const std::string& name, int32_t stored_size, int32_t size, TextMode mode = TextMode::bytes);

}  // namespace varnex
