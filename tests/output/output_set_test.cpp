// Several files named together: all of them or none, never a temporary
// file left, and the old files as they were when anything fails before the
// first rename.
#include "output/output_set.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/formats.h"
#include "support/scratch.h"

namespace varnex::test {
namespace {

namespace fs = std::filesystem;

// Directory order is unspecified, so the names are sorted to compare with a literal list.
// Subdirectories and hidden files are listed too, so a temporary file left behind fails the
// comparison.
std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(OutputSet, AllTakeTheirNamesOverTheOldFiles) {
    ScratchDir dir;
    write_file(dir / "A.BIN", bytes_of("old a"));
    const Bytes a = plain_data(5000);
    const Bytes b = plain_data(3 << 20, 2);  // more than one piece
    OutputSet set(dir.path() + "/", TextMode::utf8);
    set.start_writing({OutputFile{"A.BIN", a}, OutputFile{"B.BIN", b}});
    ASSERT_TRUE(set.finish_writing());
    EXPECT_EQ(read_file(dir / "A.BIN"), bytes_of("old a")) << "nothing is named before the commit";
    ASSERT_TRUE(set.commit());
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"A.BIN", "B.BIN"}));
    EXPECT_EQ(read_file(dir / "A.BIN"), a);
    EXPECT_EQ(read_file(dir / "B.BIN"), b);
}

TEST(OutputSet, NameThatCannotBeTakenLeavesEveryOldFile) {
    ScratchDir dir;
    write_file(dir / "A.BIN", bytes_of("old a"));
    // A file cannot be renamed over a directory, so B.BIN is a name the set cannot take.
    // finish_writing already reports this with EISDIR, before any commit, so A.BIN must still hold
    // its old bytes although it comes first in the list.
    fs::create_directory(dir / "B.BIN");
    const Bytes new_a = bytes_of("new a");
    const Bytes new_b = bytes_of("new b");
    OutputSet set(dir.path() + "/", TextMode::utf8);
    set.start_writing({OutputFile{"A.BIN", new_a}, OutputFile{"B.BIN", new_b}});
    ASSERT_FALSE(set.finish_writing());
    EXPECT_EQ(set.failure().name, "B.BIN");
    EXPECT_EQ(set.failure().error, EISDIR);
    EXPECT_TRUE(set.failure().renamed.empty());
    // B.BIN here is the directory made above, not an output.
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"A.BIN", "B.BIN"}));
    EXPECT_EQ(read_file(dir / "A.BIN"), bytes_of("old a"));
}

TEST(OutputSet, CancelledOrDroppedLeavesNothing) {
    ScratchDir dir;
    write_file(dir / "A.BIN", bytes_of("old a"));
    const Bytes large = plain_data(8 << 20);
    const Bytes small = bytes_of("c");
    {
        OutputSet set(dir.path() + "/", TextMode::utf8);
        set.start_writing({OutputFile{"A.BIN", large}, OutputFile{"C.BIN", small}});
        // Cancelled without finish_writing, however much of the 8 MiB is written by then. The set
        // dies with this block, so the checks below see what its destructor leaves.
        set.cancel();
    }
    const Bytes new_a = bytes_of("new a");
    {
        OutputSet set(dir.path() + "/", TextMode::utf8);
        set.start_writing({OutputFile{"A.BIN", new_a}});
        ASSERT_TRUE(set.finish_writing());
    }  // never committed
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"A.BIN"}));
    EXPECT_EQ(read_file(dir / "A.BIN"), bytes_of("old a"));
}

// Bytes still being read when the writing starts: written as they arrive,
// whole once all have; a set cancelled or dropped while it waits for more
// leaves nothing and never hangs.
TEST(OutputSet, BytesThatArriveAreWrittenWholeOrNotAtAll) {
    ScratchDir dir;
    write_file(dir / "A.BIN", bytes_of("old a"));
    const Bytes a = plain_data(5 << 20, 3);  // several pieces
    const Bytes b = plain_data(700, 4);
    {
        OutputSet set(dir.path() + "/", TextMode::utf8);
        // With true the files start without bytes and get them through arrive, which picks a file
        // by its place in this list.
        set.start_writing({OutputFile{"A.BIN", {}}, OutputFile{"B.BIN", {}}}, true);
        // Each call passes everything from the first byte on, not just the new part: 0 bytes, then
        // 300000, and so on to 5100000. The call after the loop passes all 5242880 and marks them
        // complete.
        for (size_t done = 0; done < a.size(); done += 300000)
            set.arrive(0, std::span<const uint8_t>(a.data(), done), false);
        set.arrive(0, a, true);
        set.arrive(1, b, true);
        ASSERT_TRUE(set.finish_writing());
        ASSERT_TRUE(set.commit());
    }
    EXPECT_EQ(read_file(dir / "A.BIN"), a);
    EXPECT_EQ(read_file(dir / "B.BIN"), b);

    for (const bool cancelled : {true, false}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "dropped");
        {
            OutputSet set(dir.path() + "/", TextMode::utf8);
            set.start_writing({OutputFile{"A.BIN", {}}, OutputFile{"C.BIN", {}}}, true);
            // A.BIN gets 100 bytes and C.BIN none, and neither is marked complete, so the set
            // still lacks bytes when it is cancelled or goes out of scope. A.BIN must keep what
            // the first block committed.
            set.arrive(0, std::span<const uint8_t>(b.data(), 100), false);
            if (cancelled) set.cancel();
        }
        EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"A.BIN", "B.BIN"}));
        EXPECT_EQ(read_file(dir / "A.BIN"), a);
    }
}

}  // namespace
}  // namespace varnex::test
