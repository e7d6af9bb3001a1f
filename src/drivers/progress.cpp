/*
 * Formats an entry's name and sizes as one line and sends it to the console.
 */
#include "drivers/progress.h"

#include <cstdio>

#include "platform/console.h"

namespace varnex {

std::string progress_line(const std::string& name, int32_t stored_size, int32_t size, TextMode mode) {
    // A shown name takes one column per byte of the DOS name.
    std::string line = shown_name(name, mode);
    // Pads by the raw name's length, since the shown text's byte count may differ from its
    // columns: 12 bytes get 3 spaces. The test keeps the unsigned subtraction from wrapping.
    if (name.size() < 15) line.append(15 - name.size(), ' ');
    char numbers[48];
    if (stored_size == size)
        std::snprintf(numbers, sizeof numbers, " %ld\n", static_cast<long>(size));
    else
        std::snprintf(numbers, sizeof numbers, " %ld -> %ld\n", static_cast<long>(stored_size),
                      static_cast<long>(size));
    return line + numbers;
}

void print_progress(const std::string& name, int32_t stored_size, int32_t size, TextMode mode) {
    console_out(progress_line(name, stored_size, size, mode));
}

}  // namespace varnex
