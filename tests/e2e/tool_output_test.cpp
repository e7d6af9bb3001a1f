// varnex-tool held to varnex's standards on its two streams: a failed write
// of standard output is reported in every command, no text from outside
// reaches the terminal with a control in it, and every line is English.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/printable.h"
#include "diagnostics/messages.h"
#include "support/formats.h"
#include "support/pty_run.h"
#include "support/scratch.h"
#include "support/shell_launch.h"
#include "support/small_disk.h"

namespace varnex::test {
namespace {

namespace fs = std::filesystem;

const Bytes kPalette = palette_block(2);

void write_data(const ScratchDir& dir) {
    DataFileWriter data;
    data.add("COLORS", "PAL", kPalette);
    for (int k = 0; k < 40; ++k) data.add("F" + std::to_string(k), "TXT", plain_data(100, static_cast<uint8_t>(k)));
    data.write(dir / "MAIN.DAT", dir / "MAIN.IDX");
}

// Every command, each writing to a standard output that cannot take it: a
// full device, a closed descriptor, a pipe whose reader is gone while
// SIGPIPE is ignored. The command's own work is done, the failure said once,
// exit status 1.
TEST(ToolOutput, FailedWritesOfStandardOutputAreReportedInEveryCommand) {
    ScratchDir dir;
    write_data(dir);
    fs::create_directory(dir / "files");
    ASSERT_EQ(run_varnex({"MAIN.DAT", "files"}, dir.path()).status, 0);
    const std::vector<std::string> commands = {
        "list MAIN.DAT", "list --json MAIN.DAT", "test MAIN.DAT", "pack MAIN.DAT files -o new -v",
        "help",          "--help",               "--version",     "help list",
        "pack --help"};
    struct Way {
        const char* name;
        const char* before;
        const char* after;
        std::string reason;
    } ways[] = {
        {"full device", "", " >/dev/full", "No space left on device"},
        {"closed", "", " >&-", "Bad file descriptor"},
        {"closed pipe", "trap '' PIPE; { sleep 0.3; ", "; echo $? >status; } | true; exit $(cat status)",
         "Broken pipe"},
    };
    for (const std::string& command : commands) {
        for (const Way& way : ways) {
            SCOPED_TRACE(command + ", " + way.name);
            fs::remove_all(dir / "new");
            fs::create_directory(dir / "new");
            PtyRun run(shell_launch(std::string(way.before) + "\"$0\" " + command + way.after, dir.path(),
                                    tool_binary()));
            EXPECT_EQ(run.wait_exit(), 1);
            EXPECT_EQ(run.err(), "varnex-tool: standard output: " + way.reason + "\n");
            fs::remove(dir / "status");
            if (command.rfind("pack", 0) == 0 && command.find("--help") == std::string::npos) {
                // The containers are the main job: they are written whole.
                EXPECT_EQ(read_file(dir / "new/MAIN.DAT"), read_file(dir / "MAIN.DAT"));
            }
        }
    }
}

// A document cut off on a full disk is no success.
TEST(ToolOutput, JsonOnAFullDiskIsAFailure) {
    ScratchDir dir;
    SmallDisk disk(dir);
    if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
    write_data(dir);
    disk.fill("filler");
    PtyRun run(shell_launch("\"$0\" list --json MAIN.DAT >mnt/list.json", dir.path(), tool_binary()));
    EXPECT_EQ(run.wait_exit(), 1);
    EXPECT_EQ(run.err(), "varnex-tool: standard output: No space left on device\n");
}

// Each line of text as the mode shows text from outside: nothing in it that
// the display rule would change, no control but the newlines.
void expect_shown_safely(const std::string& text, TextMode mode) {
    size_t from = 0;
    for (size_t nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1) {
        const std::string line = text.substr(from, nl - from);
        EXPECT_EQ(printable(line, mode), line) << testing::PrintToString(line);
    }
    EXPECT_EQ(printable(text.substr(from), mode), text.substr(from));
}

// Words of the command line, names of the directory and names from data,
// echoed in the tool's lines, in CLI11's messages and in pack's refusals:
// each control shows as '?', in the C locale and in a UTF-8 one.
TEST(ToolOutput, TextFromOutsideShowsItsControlsAsQuestionMarks) {
    ScratchDir dir;
    DataFileWriter data;
    data.add("COLORS", "PAL", kPalette);
    data.add("\x1B]0;x\x07", "TXT", plain_data(10));
    data.add("\x9B" "31m", "TXT", plain_data(10, 2));
    data.write(dir / "MAIN.DAT", dir / "MAIN.IDX");
    fs::create_directory(dir / "new");
    const std::string osc = "\x1B]0;x\x07";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string shown;  // what the output must hold
    } cases[] = {
        {{"list", "MAIN.DAT"}, 0, "  ?]0;x?.TXT\n"},
        {{"list", "MAIN.DAT"}, 0, "  ?31m.TXT\n"},
        {{"test", "\x9B" "2J.DAT"}, 1, "the index table cannot be read: ?2J.IDX: No such file or directory\n"},
        {{"list", osc + ".DAT"}, 1, "the index table cannot be read: ?]0;x?.IDX: No such file or directory\n"},
        {{"list", "X." + osc}, 2, "varnex-tool: the first container is neither .xGK nor .DAT: X.?]0;x?\n"},
        {{"list", "--" + osc, "MAIN.DAT"}, 2, "varnex-tool: --?]0;x? was taken as an option"},
        {{osc, "MAIN.DAT"}, 2, "varnex-tool: ?]0;x? is no command of varnex-tool"},
        {{"help", osc}, 2, "varnex-tool: ?]0;x? is no command of varnex-tool"},
        {{"pack", "MAIN.DAT", osc, "-o", "new"}, 1, "?]0;x?"},
        // pack makes a missing output directory; one in a missing parent is
        // refused with its name.
        {{"pack", "MAIN.DAT", "new", "-o", osc + "/sub"}, 1, "?]0;x?/sub: its parent directory cannot be found"},
    };
    for (const char* locale : {"LC_ALL=C", "LC_ALL=C.UTF-8"}) {
        const TextMode mode = std::string_view(locale) == "LC_ALL=C" ? TextMode::bytes : TextMode::utf8;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::PrintToString(c.args) + " " + locale);
            const RunResult r = run_tool(c.args, dir.path(), {locale});
            EXPECT_EQ(r.status, c.status) << r.err;
            EXPECT_NE((r.out + r.err).find(c.shown), std::string::npos) << r.out << r.err;
            expect_shown_safely(r.out, mode);
            expect_shown_safely(r.err, mode);
        }
    }
}

// The parts of a message's texts (Japanese and its Shift-JIS bytes) around
// its slots, that are no ASCII.
std::vector<std::string> japanese_parts(const Message& m) {
    std::vector<std::string> parts;
    for (const std::string text : {m.readable, m.sjis}) {
        size_t from = 0;
        while (from <= text.size()) {
            const size_t slot = std::min(text.find('%', from), text.size());
            const std::string part = text.substr(from, slot - from);
            for (char c : part) {
                if (static_cast<unsigned char>(c) >= 0x80) {
                    parts.push_back(part);
                    break;
                }
            }
            from = slot + 1;
        }
    }
    return parts;
}

// Containers that give each kind of failure the core reports: every line of
// the tool is English, with the readings of the core's messages.
TEST(ToolOutput, NoLineCarriesJapaneseFromTheMessageTable) {
    ScratchDir dir;
    ArchiveWriter control;
    control.add('P', kPalette);
    control.write(dir / "CG.AGK");
    ArchiveWriter stage;
    stage.add('Q', plain_data(10));
    stage.add('F', TypeFWriter().literal(1).reference(4, 3).finish());  // reaches before the output
    stage.add('F', TypeFWriter().literals(bytes_of("ABCD")).unterminated());
    stage.add('E', frame_list('E', std::vector<Frame>(70000, frame(1, 1, 0))));
    stage.add('F', type_f_run(70 << 20, 0x41));  // beyond the budget
    stage.set_record(6, 0, 0x100000, 'Q', 100);  // past the end
    stage.write(dir / "STAGE.BGK");
    DataFileWriter data;
    data.add("COLORS", "PAL", kPalette);
    data.add_raw("MINUS", "BIN", 0, -1);
    data.add("../OUT", "TXT", plain_data(10));
    data.write(dir / "MAIN.DAT", dir / "MAIN.IDX");
    write_file(dir / "SHORT.AGK", Bytes(100, 0));
    write_file(dir / "ONLY.DAT", Bytes(10, 0));
    fs::create_directory(dir / "files");
    fs::create_directory(dir / "new");
    ASSERT_EQ(run_varnex({"CG.AGK", "STAGE.BGK", "files"}, dir.path()).status, 1);
    write_file(dir / "files/BSTAQ000", Bytes{});  // an emptied stored file

    const std::vector<std::vector<std::string>> runs = {
        {"list", "CG.AGK", "STAGE.BGK"}, {"test", "CG.AGK", "STAGE.BGK"}, {"list", "--json", "CG.AGK", "STAGE.BGK"},
        {"test", "MAIN.DAT"},            {"list", "--json", "MAIN.DAT"},   {"test", "SHORT.AGK", "STAGE.BGK"},
        {"test", "CG.AGK", "MISSING.BGK"}, {"test", "CG.AGK", "NOEXT"},    {"test", "ONLY.DAT"},
        {"pack", "CG.AGK", "STAGE.BGK", "files", "-o", "new"}, {"bogus"}, {"list"}, {"help", "pack"},
    };
    std::vector<std::string> parts;
    for (const Message* m : msg::all)
        for (const std::string& part : japanese_parts(*m)) parts.push_back(part);
    ASSERT_FALSE(parts.empty());
    for (const char* locale : {"LC_ALL=C", "LC_ALL=C.UTF-8"}) {
        for (const std::vector<std::string>& args : runs) {
            SCOPED_TRACE(testing::PrintToString(args) + " " + locale);
            const RunResult r = run_tool(args, dir.path(), {locale});
            for (const std::string& part : parts) {
                EXPECT_EQ(r.out.find(part), std::string::npos) << r.out;
                EXPECT_EQ(r.err.find(part), std::string::npos) << r.err;
            }
        }
    }
}

}  // namespace
}  // namespace varnex::test
