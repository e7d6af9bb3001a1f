/*
 * Opens archive pairs and data files in process and checks the values that come back, not files
 * written by a run. Each test builds small containers in a scratch directory, opens them through
 * one Reading and captures both output streams around the openings. The first test then moves
 * opened containers about and compares their entries with those of a fresh opening. The second
 * makes openings stop at chosen steps and looks at the stage and diagnostic they carry.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "drivers/archive_pair.h"
#include "drivers/data_file_run.h"
#include "base/heap.h"
#include "platform/input_files.h"
#include "support/formats.h"
#include "support/scratch.h"

namespace varnex::test {
namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// What a walk of the entries gives: each entry's name and bytes, or "failed".
std::vector<std::string> walked(const EntrySource& entries) {
    std::vector<std::string> seen;
    walk_entries(entries, nullptr, [&](LoadedEntry& e) {
        // A loaded entry has a space after its name, so even one named "failed" differs from the
        // bare word. The explicit length keeps zero bytes in the string.
        seen.push_back(e.failed() ? "failed"
                                  : e.name + " " + std::string(e.block.data(), e.block.data() + e.size));
        return true;
    });
    return seen;
}

// An opened container is a value: kept in a vector, moved out of it, the
// others gone, it reads through its own directory and palette as a fresh
// opening does; and opening says nothing.
TEST(Opening, OpenedContainersAreValuesThatKeepWhatTheyRead) {
    ScratchDir dir;
    Heap heap;
    const Reading io{host_files(), heap};
    const Bytes palette = palette_block(4);
    SharedPairWriter shared;
    shared.add_control('P', palette);
    shared.add_conversion('E', sprite_entry('E', {frame(4, 2, 3)}, Bytes(512, 0x5A)));
    shared.add_conversion('F', greedy_type_f(Bytes(300, 0x41)));
    shared.write(dir / "CTRL.AGK", dir / "GR.BGK");
    DataFileWriter data;
    data.add("PAL", "PAL", palette);
    data.add("WALK", "SGN", sprite_entry('N', {frame(4, 2, 3)}, Bytes(512, 0x5A)));
    data.write(dir / "GAME.DAT", dir / "GAME.IDX");
    const auto open_pair = [&] {
        return open_archive_pair(io, TextMode::bytes, dir / "CTRL.AGK", dir / "GR.BGK", 0, false);
    };
    const auto open_file = [&] { return open_data_file(io, TextMode::bytes, dir / "GAME.DAT"); };

    CaptureStdout();
    CaptureStderr();
    std::vector<ArchivePair> pairs;
    std::vector<DataFile> files;
    for (int i = 0; i < 3; ++i) {
        pairs.push_back(open_pair());
        files.push_back(open_file());
    }
    // The middle one of three is taken, and clear() then destroys its neighbours and the
    // moved-from object, so a pointer left into any of them would dangle in the walks below.
    const ArchivePair pair = std::move(pairs[1]);
    const DataFile file = std::move(files[1]);
    pairs.clear();
    files.clear();
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(GetCapturedStderr(), "");

    ASSERT_EQ(pair.stage, PairStage::ready);
    ASSERT_EQ(file.stage, DataStage::ready);
    const std::vector<std::string> pair_walk = walked(conversion_entries(io, pair));
    const std::vector<std::string> file_walk = walked(data_file_entries(io, file));
    // Two each, for different reasons: the pair gives E and F but not the control archive's
    // palette, while the data file gives its PAL record as well as WALK.
    EXPECT_EQ(pair_walk.size(), 2u);
    EXPECT_EQ(file_walk.size(), 2u);
    EXPECT_TRUE(pair_walk == walked(conversion_entries(io, open_pair())));
    EXPECT_TRUE(file_walk == walked(data_file_entries(io, open_file())));
    // Two walks that fail alike compare equal, so failure is ruled out separately.
    for (const std::string& e : pair_walk) EXPECT_NE(e, "failed");
    for (const std::string& e : file_walk) EXPECT_NE(e, "failed");
}

// Where an opening stops, it says why as a value, for the front end to
// report or keep; nothing is printed.
TEST(Opening, AnOpeningThatStopsCarriesItsReason) {
    ScratchDir dir;
    Heap heap;
    const Reading io{host_files(), heap};
    ArchiveWriter control;
    control.add('P', palette_block(4));
    control.write(dir / "CG.AGK");
    ArchiveWriter no_palette;
    no_palette.add('D', plain_data(40));
    no_palette.write(dir / "NP.AGK");
    DataFileWriter data;
    data.add_raw("BAD", "DAT", 1 << 20, 10);
    data.write(dir / "GAME.DAT", dir / "GAME.IDX");

    // A null message means that no diagnostic is expected and the stage alone tells the reason.
    // STAGE.BGK is never written, so the cases "no control" and "no palette" also show that both
    // steps come before the conversion archive is opened.
    struct Case {
        const char* what;
        std::string control;
        std::string conversion;
        PairStage stage;
        const Message* message;
    } cases[] = {
        {"no letter", dir / "CG.AGK", dir / "STAGE", PairStage::bad_conversion_name, nullptr},
        {"no control", dir / "NONE.AGK", dir / "STAGE.BGK", PairStage::no_control_directory, &msg::open_failed},
        {"no palette", dir / "NP.AGK", dir / "STAGE.BGK", PairStage::no_palette, nullptr},
        {"no conversion", dir / "CG.AGK", dir / "NONE.BGK", PairStage::no_conversion_directory, &msg::open_failed},
    };
    CaptureStdout();
    CaptureStderr();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ArchivePair pair = open_archive_pair(io, TextMode::bytes, c.control, c.conversion, 0, false);
        EXPECT_EQ(pair.stage, c.stage);
        EXPECT_EQ(pair.diagnostic.has_value(), c.message != nullptr);
        if (pair.diagnostic) {
            // Compares addresses: the diagnostic has to point at the same message object, not at
            // one with equal text.
            EXPECT_EQ(pair.diagnostic->message, c.message);
        }
    }
    const DataFile no_index = open_data_file(io, TextMode::bytes, dir / "NONE.DAT");
    EXPECT_EQ(no_index.stage, DataStage::no_index);
    ASSERT_TRUE(no_index.diagnostic);
    // The index is wanted first: asked for NONE.DAT, the opening names NONE.IDX, though neither
    // file exists.
    EXPECT_EQ(no_index.diagnostic->subject, dir / "NONE.IDX");
    {
        // The inner scope ends before the heap check, so the index table kept by this failed
        // opening has to be given back by then.
        const DataFile failed = open_data_file(io, TextMode::bytes, dir / "GAME.DAT");
        EXPECT_EQ(failed.stage, DataStage::palette_entry_failed);
        EXPECT_EQ(failed.failed_record, 0);
        EXPECT_TRUE(failed.diagnostic);
        EXPECT_TRUE(failed.index_table) << "kept for the listing that goes on";
    }
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(heap.in_use, 0u);
}

}  // namespace
}  // namespace varnex::test
