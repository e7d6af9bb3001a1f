/*
 * Checks the budgeted heap and the Block that owns memory taken from it. The heap keeps one budget
 * and one count of bytes in use, shared by all callers; the free figure is the budget less that
 * count, and never below zero. The tests therefore set budgets and compare counts relative to the
 * bytes already in use, and each gives back what it took.
 */
#include "platform/heap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "platform/block.h"

namespace varnex {
namespace {

class Heap : public ::testing::Test {
protected:
    // The budget outlives a test, so it is put back here even when a failed ASSERT leaves the test
    // early.
    void TearDown() override { heap_set_budget(kHeapBudget); }
};

// The decoders size their one output block as the figure less 30000 bytes,
// so that request must always be granted.
TEST_F(Heap, FigureLessReserveCanBeAllocatedAndComesBackWhenReleased) {
    void* held = heap_alloc(123457);  // a figure taken with blocks in use, too
    ASSERT_NE(held, nullptr);
    for (const uint32_t budget : {kHeapBudget, 1000000u, 30001u}) {
        // Adding the bytes in use, held's among them, makes the figure equal the budget of the
        // loop. With 30001 the request below is then for a single byte.
        heap_set_budget(budget + heap_bytes_in_use());
        const uint32_t before = free_heap_figure();
        EXPECT_EQ(before, budget);
        void* block = heap_alloc(static_cast<int32_t>(before - 30000));
        ASSERT_NE(block, nullptr) << budget;
        EXPECT_EQ(free_heap_figure(), 30000u);
        std::memset(block, 0xA5, before - 30000);  // the bytes are really there
        heap_free(block);
        EXPECT_EQ(free_heap_figure(), before) << budget;
    }
    heap_free(held);
}

TEST_F(Heap, RefusesEmptyNegativeAndOverBudgetRequests) {
    heap_set_budget(heap_bytes_in_use() + 1000);
    const uint32_t before = free_heap_figure();
    // 1001 is one byte more than the 1000 left.
    for (const int32_t size : {0, -1, -30000, 1001, INT32_MAX})
        EXPECT_EQ(heap_alloc(size), nullptr) << size;
    EXPECT_EQ(free_heap_figure(), before) << "a refusal takes nothing";

    void* whole = heap_alloc(1000);
    ASSERT_NE(whole, nullptr) << "exactly the budget fits";
    EXPECT_EQ(free_heap_figure(), 0u);
    EXPECT_EQ(heap_alloc(1), nullptr);
    heap_free(whole);
}

TEST_F(Heap, BudgetBelowTheBytesInUseGivesZeroAndRefusesEverything) {
    void* block = heap_alloc(5000);
    ASSERT_NE(block, nullptr);
    heap_set_budget(heap_bytes_in_use() - 1000);
    // The count is 1000 above the budget here; a plain unsigned subtraction would wrap to
    // 4294966296 and seem to leave plenty.
    EXPECT_EQ(free_heap_figure(), 0u);
    EXPECT_EQ(heap_alloc(1), nullptr);
    heap_set_budget(kHeapBudget);
    heap_free(block);
}

TEST_F(Heap, ShrinkKeepsTheFirstBytesAndReleasesTheRest) {
    const uint32_t in_use = heap_bytes_in_use();
    auto* block = static_cast<uint8_t*>(heap_alloc(100000));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 100000; ++i) block[i] = static_cast<uint8_t>(i * 13);

    // The result may lie elsewhere, so from here on only small is used and freed, not block.
    auto* small = static_cast<uint8_t*>(heap_shrink(block, 70000));
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(heap_bytes_in_use(), in_use + 70000);
    for (int i = 0; i < 70000; ++i) ASSERT_EQ(small[i], static_cast<uint8_t>(i * 13)) << i;

    // Sizes that are no reduction leave the block as it is.
    for (const int32_t size : {70000, 70001, 0, -5}) {
        EXPECT_EQ(heap_shrink(small, size), small) << size;
        EXPECT_EQ(heap_bytes_in_use(), in_use + 70000) << size;
    }
    EXPECT_EQ(heap_shrink(nullptr, 10), nullptr);

    heap_free(small);
    heap_free(nullptr);
    EXPECT_EQ(heap_bytes_in_use(), in_use);
}

TEST(Block, OwnsItsBytesAcrossMovesAndReleasesThemOnce) {
    const uint32_t in_use = heap_bytes_in_use();
    {
        Block a = Block::allocate(4000);
        ASSERT_TRUE(a);
        EXPECT_EQ(a.capacity(), 4000);
        Block b = std::move(a);
        // The source of a move is left empty, so its destructor has nothing to release.
        EXPECT_FALSE(a);
        EXPECT_EQ(b.capacity(), 4000);
        b.shrink(10);
        EXPECT_EQ(b.capacity(), 10);
        EXPECT_EQ(heap_bytes_in_use(), in_use + 10);

        Block c = Block::allocate(20);
        // Before this line b holds 10 bytes and c 20, 30 in all; afterwards only b's 10 remain,
        // now owned by c.
        c = std::move(b);  // c's own 20 bytes go back
        EXPECT_EQ(heap_bytes_in_use(), in_use + 10);
        EXPECT_FALSE(Block::allocate(0));
        EXPECT_FALSE(Block::allocate(-1));
    }
    // A second release of the moved bytes would show here as a count other than the one at the
    // start.
    EXPECT_EQ(heap_bytes_in_use(), in_use);
}

}  // namespace
}  // namespace varnex
