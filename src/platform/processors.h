// How many processors this process may run on.
#pragma once

namespace varnex {

// The processors the scheduler lets this process use (its affinity), at
// least 1. Not the machine's count: a process held to two of fifteen cores
// that starts fifteen threads has them take turns, each turn refilling the
// caches with another thread's tables.
unsigned usable_processors();

}  // namespace varnex
