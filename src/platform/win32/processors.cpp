// Windows: the process's affinity mask, which covers the processors of its
// group (the only ones its threads start on unless moved).
#include "platform/processors.h"

#include <windows.h>

#include <bit>
#include <cstdint>
#include <thread>

namespace varnex {

unsigned usable_processors() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) != 0) {
        const int count = std::popcount(static_cast<uintptr_t>(process));
        if (count > 0) return static_cast<unsigned>(count);
    }
    const unsigned machine = std::thread::hardware_concurrency();
    return machine > 0 ? machine : 1;
}

}  // namespace varnex
