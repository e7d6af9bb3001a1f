#include "drivers/inventory.h"

#include <gtest/gtest.h>

#include "base/byte_source.h"
#include "base/heap.h"
#include "platform/input_files.h"
#include "support/formats.h"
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

}  // namespace
}  // namespace varnex::test
