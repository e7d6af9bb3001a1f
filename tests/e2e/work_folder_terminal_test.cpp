// The work folder's commands on a terminal: unpack's progress line on
// standard error, and cat's refusal to write binary data to one.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/formats.h"
#include "support/pty_run.h"
#include "support/scratch.h"

namespace varnex::test {
namespace {

void write_containers(const ScratchDir& dir) {
    DataFileWriter data;
    data.add("COLORS", "PAL", palette_block(2));
    data.add("readme", "txt", bytes_of("hello"));
    data.write(dir / "MAIN.DAT", dir / "MAIN.IDX");
    DataFileWriter other;
    other.add("COLORS", "PAL", palette_block(3));
    other.add("BAD", "BIN", bytes_of("x"));
    other.add_raw("CUT", "BIN", 1 << 20, 64);  // past the end of the data file
    other.write(dir / "OTHER.DAT", dir / "OTHER.IDX");
}

// unpack with its standard error on the terminal too.
PtyLaunch unpack_on_terminal(const ScratchDir& dir, const std::string& extra) {
    return PtyLaunch{"/bin/sh",
                     {"-c", "exec \"$0\" unpack MAIN.DAT OTHER.DAT " + extra + " 2>&1", tool_binary()},
                     dir.path(),
                     {},
                     std::string()};
}

TEST(UnpackProgress, OneLineOnATerminalErasedAtTheEndAndNoneWithQuiet) {
    ScratchDir dir;
    write_containers(dir);
    PtyRun run(unpack_on_terminal(dir, "-o work"));
    ASSERT_EQ(run.wait_exit(), 1) << run.out();
    const std::string& out = run.out();
    const size_t line = out.find("\runpack: ");
    ASSERT_NE(line, std::string::npos) << out;
    // Every drawing counts the entries of both containers, known before
    // either is converted: MAIN.DAT's 2 and OTHER.DAT's 3, the damaged one
    // included.
    const std::regex figures(R"(unpack: ([0-2]) of 2 containers, ([0-9]+) of ([0-9]+) entries, )");
    int drawings = 0;
    for (size_t at = out.find("\runpack: "); at != std::string::npos; at = out.find("\runpack: ", at + 1)) {
        std::smatch m;
        const std::string drawn = out.substr(at + 1, out.find('\r', at + 1) - at - 1);
        ASSERT_TRUE(std::regex_search(drawn, m, figures)) << drawn;
        EXPECT_EQ(m[3], "5") << drawn;
        EXPECT_LE(std::stoi(m[2]), 5) << drawn;
        ++drawings;
    }
    EXPECT_GE(drawings, 1);
    // The line is drawn first, and each line of the run comes after it was
    // erased, never through it: a carriage return, spaces, a carriage return.
    EXPECT_EQ(line, 0u) << out;
    for (const char* text : {"varnex-tool: OTHER.DAT: record 2: ", "MAIN.DAT: 2 written", "work: 2 of 2"}) {
        const size_t at = out.find(text);
        ASSERT_NE(at, std::string::npos) << text << out;
        if (out[at - 1] == '\n') continue;
        ASSERT_EQ(out[at - 1], '\r') << text << out;
        const size_t erase = out.rfind('\r', at - 2);
        ASSERT_NE(erase, std::string::npos);
        EXPECT_EQ(out.find_first_not_of(' ', erase + 1), at - 1) << text << out;
    }
    // Nothing of it is left after the end.
    const size_t last = out.rfind("\n");
    EXPECT_EQ(out.substr(last + 1).find_first_not_of(" \r"), std::string::npos) << out;

    PtyRun quiet(unpack_on_terminal(dir, "-o work2 -q"));
    ASSERT_EQ(quiet.wait_exit(), 1);
    EXPECT_EQ(quiet.out().find('\r'), std::string::npos) << quiet.out();
    EXPECT_EQ(quiet.out().rfind("varnex-tool: OTHER.DAT: record 2: ", 0), 0u) << quiet.out();
}

TEST(UnpackProgress, StandardErrorAsAFileHoldsTheLinesAlone) {
    ScratchDir dir;
    write_containers(dir);
    const RunResult r = run_tool({"unpack", "MAIN.DAT", "OTHER.DAT", "-o", "work"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("varnex-tool: OTHER.DAT: record 2: ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.err.find('\r'), std::string::npos);
    EXPECT_EQ(r.out,
              "MAIN.DAT: 2 written (8199 bytes), 0 damaged, 0 not written, 0 left out\n"
              "OTHER.DAT: 2 written (8195 bytes), 1 damaged, 0 not written, 0 left out\n"
              "work: 2 of 2 containers unpacked\n");
}

TEST(Cat, RefusesATerminalUnlessForced) {
    ScratchDir dir;
    write_containers(dir);
    PtyRun refused({tool_binary(), {"cat", "MAIN.DAT", "readme.txt"}, dir.path(), {}, std::string()});
    EXPECT_EQ(refused.wait_exit(), 1);
    EXPECT_NE(refused.err().find("standard output is a terminal"), std::string::npos) << refused.err();
    EXPECT_EQ(refused.out(), "");
    PtyRun forced({tool_binary(), {"cat", "--force", "MAIN.DAT", "readme.txt"}, dir.path(), {}, std::string()});
    EXPECT_EQ(forced.wait_exit(), 0);
    EXPECT_EQ(forced.out(), "hello");
}

}  // namespace
}  // namespace varnex::test
