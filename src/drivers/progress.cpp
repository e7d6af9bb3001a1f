#include "drivers/progress.h"

#include <cstdio>

#include "platform/console.h"
#include "platform/printable.h"

namespace varnex {

std::string progress_line(const std::string& name, int32_t stored_size, int32_t size) {
    std::string line = printable(name);
    if (line.size() < 15) line.resize(15, ' ');
    char numbers[48];
    if (stored_size == size)
        std::snprintf(numbers, sizeof numbers, " %ld\n", static_cast<long>(size));
    else
        std::snprintf(numbers, sizeof numbers, " %ld -> %ld\n", static_cast<long>(stored_size),
                      static_cast<long>(size));
    return line + numbers;
}

void print_progress(const std::string& name, int32_t stored_size, int32_t size) {
    console_out(progress_line(name, stored_size, size));
}

}  // namespace varnex
