/*
 * Holds usable_processors() to the machine's count and, on Linux, to the affinity mask of the
 * thread that calls it.
 */
#include "platform/processors.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

namespace varnex {
namespace {

TEST(UsableProcessors, AtLeastOneAndNoMoreThanTheMachineHas) {
    const unsigned usable = usable_processors();
    EXPECT_GE(usable, 1u);
    // hardware_concurrency() may return 0 for an unknown count, which is no upper bound.
    if (std::thread::hardware_concurrency() > 0) {
        EXPECT_LE(usable, std::thread::hardware_concurrency());
    }
}

#if defined(__linux__)
// The count follows the affinity, not the machine: a thread held to fewer
// processors (as under taskset) sees that many.
TEST(UsableProcessors, FollowsTheAffinityOfTheCallingThread) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
    std::vector<int> cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &allowed)) cpus.push_back(c);
    EXPECT_EQ(usable_processors(), cpus.size());
    for (const size_t keep : {size_t{1}, size_t{2}}) {
        if (keep > cpus.size()) continue;
        unsigned seen = 0;
        // With pid 0 the mask changes for the calling thread alone, so the narrowing ends with
        // this thread and the next round starts from the full mask.
        std::thread([&] {
            cpu_set_t fewer;
            CPU_ZERO(&fewer);
            for (size_t k = 0; k < keep; ++k) CPU_SET(cpus[k], &fewer);
            // If the mask cannot be set, seen stays 0 and the check below fails.
            if (::sched_setaffinity(0, sizeof fewer, &fewer) == 0) seen = usable_processors();
        }).join();
        EXPECT_EQ(seen, keep);
    }
}
#endif

}  // namespace
}  // namespace varnex
