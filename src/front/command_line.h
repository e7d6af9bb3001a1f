// The process entry: the word count, the mode and the hand-over to a driver.
#pragma once
#include <cstdint>

namespace varnex {

// 1 in archive-pair mode, 0 in data-file mode.
extern int16_t g_pair_mode;

// Runs the whole program and returns its exit status, 0 or 1.
int varnex_main(int argc, char** argv);

}  // namespace varnex
