#include "base/heap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "base/block.h"

namespace varnex {
namespace {

class RunHeap : public ::testing::Test {
protected:
    Heap heap;
};

// The decoders size their one output block as the figure less 30000 bytes,
// so that request must always be granted.
TEST_F(RunHeap, FigureLessReserveCanBeAllocatedAndComesBackWhenReleased) {
    void* held = heap_alloc(heap, 123457);  // a figure taken with blocks in use, too
    ASSERT_NE(held, nullptr);
    for (const uint32_t budget : {kHeapBudget, 1000000u, 30001u}) {
        heap.budget = budget + heap.in_use;
        const uint32_t before = free_heap_figure(heap);
        EXPECT_EQ(before, budget);
        void* block = heap_alloc(heap, static_cast<int32_t>(before - 30000));
        ASSERT_NE(block, nullptr) << budget;
        EXPECT_EQ(free_heap_figure(heap), 30000u);
        std::memset(block, 0xA5, before - 30000);  // the bytes are really there
        heap_free(heap, block);
        EXPECT_EQ(free_heap_figure(heap), before) << budget;
    }
    heap_free(heap, held);
}

TEST_F(RunHeap, RefusesEmptyNegativeAndOverBudgetRequests) {
    heap.budget = heap.in_use + 1000;
    const uint32_t before = free_heap_figure(heap);
    for (const int32_t size : {0, -1, -30000, 1001, INT32_MAX})
        EXPECT_EQ(heap_alloc(heap, size), nullptr) << size;
    EXPECT_EQ(free_heap_figure(heap), before) << "a refusal takes nothing";

    void* whole = heap_alloc(heap, 1000);
    ASSERT_NE(whole, nullptr) << "exactly the budget fits";
    EXPECT_EQ(free_heap_figure(heap), 0u);
    EXPECT_EQ(heap_alloc(heap, 1), nullptr);
    heap_free(heap, whole);
}

TEST_F(RunHeap, BudgetBelowTheBytesInUseGivesZeroAndRefusesEverything) {
    void* block = heap_alloc(heap, 5000);
    ASSERT_NE(block, nullptr);
    heap.budget = heap.in_use - 1000;
    EXPECT_EQ(free_heap_figure(heap), 0u);
    EXPECT_EQ(heap_alloc(heap, 1), nullptr);
    heap.budget = kHeapBudget;
    heap_free(heap, block);
}

TEST_F(RunHeap, ShrinkKeepsTheFirstBytesAndReleasesTheRest) {
    const uint32_t in_use = heap.in_use;
    auto* block = static_cast<uint8_t*>(heap_alloc(heap, 100000));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 100000; ++i) block[i] = static_cast<uint8_t>(i * 13);

    auto* small = static_cast<uint8_t*>(heap_shrink(heap, block, 70000));
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(heap.in_use, in_use + 70000);
    for (int i = 0; i < 70000; ++i) ASSERT_EQ(small[i], static_cast<uint8_t>(i * 13)) << i;

    // Sizes that are no reduction leave the block as it is.
    for (const int32_t size : {70000, 70001, 0, -5}) {
        EXPECT_EQ(heap_shrink(heap, small, size), small) << size;
        EXPECT_EQ(heap.in_use, in_use + 70000) << size;
    }
    EXPECT_EQ(heap_shrink(heap, nullptr, 10), nullptr);

    heap_free(heap, small);
    heap_free(heap, nullptr);
    EXPECT_EQ(heap.in_use, in_use);
}

TEST_F(RunHeap, BlockOwnsItsBytesAcrossMovesAndReleasesThemOnce) {
    const uint32_t in_use = heap.in_use;
    {
        Block a = Block::allocate(heap, 4000);
        ASSERT_TRUE(a);
        EXPECT_EQ(a.capacity(), 4000);
        Block b = std::move(a);
        EXPECT_FALSE(a);
        EXPECT_EQ(b.capacity(), 4000);
        b.shrink(10);
        EXPECT_EQ(b.capacity(), 10);
        EXPECT_EQ(heap.in_use, in_use + 10);

        Block c = Block::allocate(heap, 20);
        c = std::move(b);  // c's own 20 bytes go back
        EXPECT_EQ(heap.in_use, in_use + 10);
        EXPECT_FALSE(Block::allocate(heap, 0));
        EXPECT_FALSE(Block::allocate(heap, -1));
    }
    EXPECT_EQ(heap.in_use, in_use);
}

// A block goes back to the heap it came from, wherever it was moved to.
TEST(Heaps, ABlockIsCountedInTheHeapItCameFromUntilReleased) {
    Heap first(10000);
    Heap second(10000);
    Block a = Block::allocate(first, 3000);
    Block b = Block::allocate(second, 500);
    ASSERT_TRUE(a && b);
    b = std::move(a);  // second's 500 bytes go back to second
    EXPECT_EQ(first.in_use, 3000u);
    EXPECT_EQ(second.in_use, 0u);
    b.shrink(1000);
    EXPECT_EQ(first.in_use, 1000u);
    EXPECT_EQ(free_heap_figure(second), 10000u);
    b.reset();
    EXPECT_EQ(first.in_use, 0u);
    EXPECT_FALSE(Block::allocate(second, 10001)) << "each heap keeps its own budget";
}

// Two runs on two threads at once: each sees exactly its own figures at every
// step, whatever the other holds at that moment.
TEST(Heaps, RunsOnTwoThreadsKeepTheirFiguresApart) {
    constexpr int kRounds = 2000;
    // Both start together. Not a std::latch: the Windows build's C++ library
    // waits on an atomic through a shared pool of waiters that can miss a
    // wake-up on hosts without a futex, and the test then hangs under wine.
    std::atomic<int> arrived{0};
    std::vector<std::string> faults(2);
    auto run = [&](int which) {
        Heap heap(1000000u + static_cast<uint32_t>(which) * 1000u);
        const int32_t step = which == 0 ? 7 : 11;
        arrived.fetch_add(1);
        while (arrived.load() < 2) std::this_thread::yield();
        std::vector<Block> held;
        uint32_t expected = 0;
        for (int r = 0; r < kRounds && faults[which].empty(); ++r) {
            const int32_t size = 1 + (r * step) % 400;
            held.push_back(Block::allocate(heap, size));
            expected += static_cast<uint32_t>(size);
            if (r % 3 == 2) {
                const int32_t kept = held.back().capacity() / 2 + 1;
                expected -= static_cast<uint32_t>(held.back().capacity() - kept);
                held.back().shrink(kept);
            }
            if (r % 5 == 4) {
                expected -= static_cast<uint32_t>(held.front().capacity());
                held.erase(held.begin());
            }
            if (heap.in_use != expected || free_heap_figure(heap) != heap.budget - expected)
                faults[which] = "round " + std::to_string(r) + ": " + std::to_string(heap.in_use) +
                                " bytes in use, " + std::to_string(expected) + " expected";
        }
        held.clear();
        if (faults[which].empty() && heap.in_use != 0) faults[which] = "bytes left in use after the run";
    };
    std::thread other(run, 1);
    run(0);
    other.join();
    EXPECT_EQ(faults[0], "");
    EXPECT_EQ(faults[1], "");
}

}  // namespace
}  // namespace varnex
