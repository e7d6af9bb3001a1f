#include "drivers/inventory.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/byte_source.h"
#include "base/heap.h"
#include "platform/input_files.h"
#include "support/formats.h"
#include "support/sample_containers.h"
#include "support/scratch.h"

namespace varnex::test {
namespace {

// Inventories one after another in one process: a shared directory first
// (where kind N is stored data), then a pair of the same data (where it is
// a sprite set), then the shared one again.
TEST(Inventory, RunsOneAfterAnotherLeaveNothingBehind) {
    ScratchDir dir;
    const Bytes palette = palette_block(4);
    const Bytes sprite = sprite_entry('N', {frame(4, 2, 3)}, Bytes(512, 0x5A));
    ArchiveWriter control;
    control.add('P', palette);
    control.write(dir / "CG.AGK");
    ArchiveWriter stage;
    stage.add('N', sprite);
    stage.write(dir / "STAGE.BGK");
    SharedPairWriter shared;
    shared.add_control('P', palette);
    shared.add_conversion('N', sprite);
    shared.write(dir / "CTRL.AGK", dir / "GR.BGK");

    Heap heap;
    const Reading io{host_files(), heap};
    for (int round = 0; round < 2; ++round) {
        const Inventory gr = take_inventory(io, TextMode::bytes, {dir / "CTRL.AGK", dir / "GR.BGK"});
        ASSERT_EQ(gr.entries.size(), 1u);
        EXPECT_EQ(gr.mode, InventoryMode::shared);
        EXPECT_EQ(gr.directory_bytes, 1024);
        EXPECT_EQ(gr.entries[0].outcome, EntryOutcome::stored);
        const Inventory pair = take_inventory(io, TextMode::bytes, {dir / "CG.AGK", dir / "STAGE.BGK"});
        ASSERT_EQ(pair.entries.size(), 1u);
        EXPECT_EQ(pair.directory_bytes, 2048);
        EXPECT_EQ(pair.entries[0].outcome, EntryOutcome::sprite_set);
        EXPECT_EQ(pair.entries[0].name, "BSTAN000.KT2");
        EXPECT_EQ(heap.in_use, 0u);
    }
}

// An inventory's entries as a visitor meets them, each with the bytes it
// was handed and the heap's bytes in use at that moment.
struct Visited {
    InventoryHead head;
    std::vector<InventoryEntry> entries;
    std::vector<Bytes> written;
    std::vector<uint32_t> in_use;
};

Visited visit_all(const Reading& io, const std::vector<std::string>& words) {
    class Keep final : public InventoryVisitor {
    public:
        Keep(Visited& v, const Heap& heap) : v_(v), heap_(heap) {}
        void head(const InventoryHead& head) override { v_.head = head; }
        void entry(const InventoryEntry& e) override {
            v_.entries.push_back(e);
            v_.entries.back().written = {};
            v_.written.emplace_back(e.written.begin(), e.written.end());
            v_.in_use.push_back(heap_.in_use);
        }

    private:
        Visited& v_;
        const Heap& heap_;
    };
    Visited v;
    Keep keep(v, io.heap);
    take_inventory(io, TextMode::bytes, words, keep);
    return v;
}

// A listing, which only looks at stored data, gives every field that the
// whole walk gives, failures included; an entry it looked at is one whose
// written bytes are its stored bytes, as the file holds them.
void expect_listing_as_whole(const std::vector<std::string>& words, uint32_t budget, const std::string& what) {
    SCOPED_TRACE(what);
    Heap whole_heap(budget);
    Heap listing_heap(budget);
    const Visited whole = visit_all(Reading{host_files(), whole_heap}, words);
    const Visited listed = visit_all(Reading{host_files(), listing_heap, LoadMode::listing}, words);
    EXPECT_EQ(listing_heap.in_use, 0u);
    EXPECT_EQ(listed.head.unreadable_reason, whole.head.unreadable_reason);
    EXPECT_EQ(listed.head.palette_record, whole.head.palette_record);
    ASSERT_EQ(listed.entries.size(), whole.entries.size());
    const Bytes stored_in = read_file(words.back());
    for (size_t i = 0; i < listed.entries.size(); ++i) {
        const InventoryEntry& a = listed.entries[i];
        const InventoryEntry& b = whole.entries[i];
        SCOPED_TRACE("record " + std::to_string(b.record));
        EXPECT_EQ(a.record, b.record);
        EXPECT_EQ(a.offset, b.offset);
        EXPECT_EQ(a.stored_size, b.stored_size);
        EXPECT_EQ(a.outcome, b.outcome);
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.written_size, b.written_size);
        ASSERT_EQ(a.error.has_value(), b.error.has_value());
        if (a.error) {
            EXPECT_EQ(a.error->message, b.error->message);
            EXPECT_EQ(a.error->subject, b.error->subject);
            EXPECT_EQ(a.error->detail, b.error->detail);
        }
        EXPECT_FALSE(b.looked_at);
        if (a.looked_at) {
            EXPECT_TRUE(listed.written[i].empty());
            ASSERT_LE(static_cast<size_t>(a.offset) + static_cast<size_t>(a.stored_size), stored_in.size());
            EXPECT_EQ(whole.written[i], Bytes(stored_in.begin() + a.offset, stored_in.begin() + a.offset + a.stored_size));
        } else {
            EXPECT_EQ(listed.written[i], whole.written[i]);
        }
    }
}

// Stored data at every edge that decides a result or a failure: the SG
// test's size, a list in a file that is no sprite set, sizes of 0 and
// below, past the budget, past the end by one byte and ending on the last
// byte, a place before the start; small entries, which a listing loads, and
// large ones, which it looks at; and the same kinds in archives, where
// type F and frame lists are converted beside them.
TEST(Inventory, AListingLooksAtStoredDataAsTheWholeWalkLoadsIt) {
    ScratchDir dir;
    DataFileWriter data;
    data.add("COLORS", "PAL", palette_block(3));
    data.add("PLAIN", "BIN", plain_data(100));
    data.add("BG", "SGD", sg_image(40, 100, 500));
    data.add("LARGEBG", "SGD", sg_image(40, 100, 6000));
    data.add("EDGE36", "SGD", sg_image(4, 4, 36));
    data.add("EDGE37", "SGD", sg_image(4, 4, 37));
    data.add("LIST", "BIN", sample_sprite('N'));
    data.add("TITLE", "SGN", sample_sprite('N'));
    data.add("LARGE", "BIN", plain_data(70000, 3));
    data.add_raw("EMPTY", "BIN", 0, 0);
    data.add_raw("NEGATIVE", "BIN", 0, -5);
    data.add_raw("HUGE", "BIN", 0, 0x7FFFFFFF);
    data.add_raw("BEFORE", "BIN", -1, 10);
    const int32_t end = static_cast<int32_t>(data.data_bytes().size()) + 5000;
    data.add("TAIL", "BIN", plain_data(5000, 9));
    data.add_raw("LAST", "BIN", end - 5000, 5000);
    data.add_raw("PASTLAST", "BIN", end - 5000, 5001);
    data.add_raw("PASTEND", "BIN", end + 100, 10);
    data.write(dir / "MAIN.DAT", dir / "MAIN.IDX");

    ArchiveWriter control;
    control.add('P', palette_block(3));
    control.write(dir / "CG.AGK");
    ArchiveWriter conv;
    conv.add('Q', plain_data(300));
    conv.add('S', sg_image(20, 10, 300));
    conv.add('S', sg_image(20, 10, 9000));
    conv.add('F', greedy_type_f(sg_image(40, 100, 640)));
    conv.add('F', bytes_of("ab"));
    conv.add('E', plain_data(64));
    conv.add('E', sample_sprite('E'));
    conv.add('Q', plain_data(40000, 5));
    conv.set_record(conv.next_index(), 0, 0xFFFF00, 'Q', 16);
    conv.write(dir / "STAGE.BGK");
    write_shared(dir);

    for (const std::vector<std::string>& words :
         {std::vector<std::string>{dir / "MAIN.DAT"}, {dir / "CG.AGK", dir / "STAGE.BGK"},
          {dir / "CTRL.AGK", dir / "GR.BGK"}})
        expect_listing_as_whole(words, kHeapBudget, words.back());

    // Cut short: every entry from the cut on fails as the short read does.
    const Bytes stage = read_file(dir / "STAGE.BGK");
    for (size_t cut = 2100; cut < stage.size(); cut += 997) {
        write_file(dir / "STAGE.BGK", Bytes(stage.begin(), stage.begin() + static_cast<long>(cut)));
        expect_listing_as_whole({dir / "CG.AGK", dir / "STAGE.BGK"}, kHeapBudget, "cut at " + std::to_string(cut));
    }
}

// The heap's budget decides as it does for the block: a budget just large
// enough for the large entry beside the tables, and a byte short of it.
TEST(Inventory, AListingHoldsStoredDataToTheHeapsBudget) {
    ScratchDir dir;
    DataFileWriter data;
    data.add("COLORS", "PAL", palette_block(3));
    data.add("LARGE", "BIN", plain_data(20000, 3));
    data.add("SMALL", "BIN", plain_data(10, 4));
    data.write(dir / "MAIN.DAT", dir / "MAIN.IDX");
    const std::vector<std::string> words = {dir / "MAIN.DAT"};

    Heap heap;
    const Visited v = visit_all(Reading{host_files(), heap, LoadMode::listing}, words);
    ASSERT_EQ(v.entries.size(), 3u);
    const uint32_t fits = v.in_use[1] + 20000;  // the tables held beside the entry, and the entry
    for (const uint32_t budget : {fits - 1, fits, fits + 1}) {
        expect_listing_as_whole(words, budget, "budget " + std::to_string(budget));
        Heap small(budget);
        const Inventory inv = take_inventory(Reading{host_files(), small, LoadMode::listing}, TextMode::bytes, words);
        ASSERT_EQ(inv.entries.size(), 3u);
        EXPECT_EQ(inv.entries[1].outcome == EntryOutcome::damaged, budget < fits);
    }
}

}  // namespace
}  // namespace varnex::test
