// varnex's command line: the word count, the mode and the hand-over to a
// driver, with the DOS tool's texts.
#pragma once
#include "base/heap.h"
#include "platform/free_space.h"

namespace varnex {

// Runs the whole program and returns its exit status, 0 or 1. free_space
// replaces the file system's measure (a test driver's figures); null keeps it.
int varnex_main(int argc, char** argv, FreeSpaceQuery free_space = nullptr);

// The same run with its blocks taken from heap (a test's, of its own budget);
// every block is back in heap when it returns.
int varnex_main(int argc, char** argv, Heap& heap, FreeSpaceQuery free_space = nullptr);

}  // namespace varnex
