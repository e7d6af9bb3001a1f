/*
 * Runs the entry walk and the palette search over an in-memory entry source, so no container file
 * is needed. The fake source allocates its blocks from the same heap that the tests inspect, which
 * lets them check both what was visited and what stayed allocated. Each test declares its heap
 * before the source, because the source holds a reference to it and blocks taken from it.
 */
#include "drivers/entry_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/heap.h"
#include "decoders/sprite_set.h"
#include "diagnostics/reporter.h"

namespace varnex {
namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Records given by what their load hands out: a size (0: the load fails),
// whether they are selected, and whether the load keeps a block of its own.
struct FakeRecord {
    int32_t size;
    bool selected = true;
    bool keeps_a_block = false;
};

class FakeEntries final : public EntrySource {
public:
    FakeEntries(Heap& heap, std::vector<FakeRecord> records) : heap_(heap), records_(std::move(records)) {}
    int32_t records() const override { return static_cast<int32_t>(records_.size()); }
    bool selected(int32_t i) const override { return records_[static_cast<size_t>(i)].selected; }
    int32_t stored_size(int32_t i) const override { return records_[static_cast<size_t>(i)].size; }
    std::string output_name(int32_t i, EntryResult) const override { return "R" + std::to_string(i); }
    // The kept block is taken before the size is looked at, so even a record whose load fails
    // could leave 16 bytes behind.
    Load load(int32_t i) const override {
        const FakeRecord& r = records_[static_cast<size_t>(i)];
        if (r.keeps_a_block) kept.push_back(Block::allocate(heap_, 16));
        if (r.size == 0) return Load{};
        return loaded(EntryResult::stored, Block::allocate(heap_, r.size), r.size);
    }
    // Mutable because load is const; the blocks live as long as the source, so they outlast the
    // visit of their record.
    mutable std::vector<Block> kept;

private:
    Heap& heap_;
    std::vector<FakeRecord> records_;
};

TEST(WalkEntries, VisitsTheSelectedRecordsInOrderUntilTheVisitStops) {
    Heap heap;
    const FakeEntries entries(heap, {{10}, {20, false}, {0}, {30}});
    std::vector<std::string> seen;
    const bool all = walk_entries(entries, nullptr, [&](LoadedEntry& e) {
        seen.push_back(e.name + (e.result == EntryResult::failed ? " failed" : " " + std::to_string(e.size)));
        return true;
    });
    EXPECT_TRUE(all);
    // A failed load is visited too, without a name.
    EXPECT_EQ(seen, (std::vector<std::string>{"R0 10", " failed", "R3 30"}));

    seen.clear();
    // Stops at record 2, whose load fails: R0 and the failure are seen, R3 is not, and the walk
    // returns false.
    EXPECT_FALSE(walk_entries(entries, nullptr, [&](LoadedEntry& e) {
        seen.push_back(e.name);
        return e.result != EntryResult::failed;
    }));
    EXPECT_EQ(seen.size(), 2u);
}

TEST(WalkEntries, WarnsOfEveryRecordThatLeftTheHeapOtherThanItFoundIt) {
    Heap heap;
    // Records 1 and 3 each keep a block. Record 2 gets no warning although record 1's block is
    // still held, so the comparison is made per record, not against the start of the walk.
    const FakeEntries entries(heap, {{10}, {10, true, true}, {10}, {10, true, true}});
    ConsoleReporter reporter;
    const HeapCheck check{heap, reporter};
    CaptureStdout();
    walk_entries(entries, &check, [](LoadedEntry&) { return true; });
    EXPECT_EQ(GetCapturedStdout(), "heap left unmatch!\nheap left unmatch!\n");
    CaptureStdout();
    // The loads keep blocks again here, but without a check nothing is printed.
    walk_entries(entries, nullptr, [](LoadedEntry&) { return true; });
    EXPECT_EQ(GetCapturedStdout(), "");
}

// The size must match exactly: 8193 and 8195 are both passed over. An unselected record of the
// right size is skipped, and a failed load ends the search even when a palette follows it.
TEST(FindPaletteBlock, TakesTheFirstStoredBlockOfItsSizeOrStopsAtAFailure) {
    struct Case {
        std::vector<FakeRecord> records;
        PaletteOutcome outcome;
        int32_t record;
    } cases[] = {
        {{{10}, {kPaletteBlockSize, false}, {kPaletteBlockSize}, {kPaletteBlockSize}}, PaletteOutcome::found, 2},
        {{{10}, {8193}, {8195}}, PaletteOutcome::none, -1},
        {{{10}, {0}, {kPaletteBlockSize}}, PaletteOutcome::failed, -1},
        {{}, PaletteOutcome::none, -1},
    };
    Heap heap;
    for (const Case& c : cases) {
        const uint32_t in_use = heap.in_use;
        // The source is a temporary, gone after this statement, so the palette found has to
        // outlive it.
        PaletteSearch search = find_palette_block(FakeEntries(heap, c.records));
        EXPECT_EQ(search.outcome, c.outcome);
        EXPECT_EQ(search.record, c.record);
        EXPECT_EQ(bool(search.palette), c.outcome == PaletteOutcome::found);
        // The found palette still counts as in use until it is released, so this comes before the
        // comparison.
        search.palette.reset();
        EXPECT_EQ(heap.in_use, in_use);
    }
}

}  // namespace
}  // namespace varnex
