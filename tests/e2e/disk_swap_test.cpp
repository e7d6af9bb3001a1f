// The disk-swap prompt, answered through a real pseudo-terminal, and the
// output drive running full. Most cases run a varnex whose free-space figure
// the test sets, so that they need no small file system; those that measure
// a real one mount a tmpfs and are skipped where that is not possible.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "support/formats.h"
#include "support/pty_run.h"
#include "support/scratch.h"
#include "support/shell_launch.h"
#include "support/small_disk.h"

namespace varnex::test {
namespace {

const std::string kPrompt = sjis(
    "\n出力先ディスクのフリースペースが足りません\n"
    "交換可能なディスクならば、交換して Y キーを押してください\n"
    "交換不可能ならば、N キーを押して中断してください\n\n"
    "コンバートを続けますか? ([y]/n) : ");
const std::string kAnswered = kPrompt + "\n\n";
const std::string kStopped = sjis("コンバートを中断します\n");

std::string repeat(const std::string& text, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) out += text;
    return out;
}

// Three entries into out/: 100 bytes, 300 bytes, 50 bytes. With 200 bytes
// free the second one is short of room.
const std::string kFirstTwoLines = "BSTAQ000        100\nBSTAQ001        300\n";

class SwapRun {
public:
    SwapRun() {
        ArchiveWriter control;
        control.add('P', palette_block());
        control.write(dir / "CG.AGK");
        ArchiveWriter conv;
        conv.add('Q', plain_data(100));
        conv.add('Q', plain_data(300, 2));
        conv.add('Q', plain_data(50, 3));
        conv.write(dir / "STAGE.BGK");
        ::mkdir((dir / "out").c_str(), 0755);
        set_free_space(200);
    }
    void set_free_space(long long bytes) const {
        std::ofstream(dir / "free-space", std::ios::trunc) << bytes << "\n";
    }
    PtyLaunch launch(std::optional<std::string> stdin_bytes = std::nullopt) const {
        PtyLaunch l;
        l.binary = fake_space_binary();
        l.args = {"CG.AGK", "STAGE.BGK", "out"};
        l.cwd = dir.path();
        l.env = {"VARNEX_TEST_FREE_SPACE=" + (dir / "free-space")};
        l.stdin_bytes = std::move(stdin_bytes);
        return l;
    }
    std::vector<std::string> files_with(const std::vector<std::string>& outputs) const {
        std::vector<std::string> files{"CG.AGK", "STAGE.BGK", "free-space", "out/"};
        for (const std::string& name : outputs) files.push_back("out/" + name);
        return files;
    }

    ScratchDir dir;
};

#define EXPECT_TERMINAL_RESTORED(run)                                              \
    EXPECT_TRUE(same_line_settings((run).attributes(), (run).initial_attributes())) \
        << "now " << describe_line_settings((run).attributes()) << ", before "      \
        << describe_line_settings((run).initial_attributes())

TEST(DiskSwap, AnswersThatStopTheConversion) {
    const std::vector<std::vector<std::string>> cases{
        {"n"}, {"N"}, {"\x03"},           // Ctrl-C arrives as a key, not as a signal
        {"y", "n"}, {"Y", "\r", "\x04", "N"},  // any other key asks again
    };
    for (const auto& keys : cases) {
        SCOPED_TRACE(::testing::PrintToString(keys));
        SwapRun swap;
        PtyRun run(swap.launch());
        for (const std::string& key : keys) {
            ASSERT_TRUE(run.read_until(kPrompt)) << run.out();
            ASSERT_TRUE(run.wait_for_key_mode()) << "no single-key wait";
            run.send(key);
        }
        EXPECT_EQ(run.wait_exit(), 1);
        EXPECT_EQ(run.out(), kFirstTwoLines + repeat(kAnswered, keys.size()) + kStopped);
        EXPECT_EQ(run.err(), "");
        EXPECT_TERMINAL_RESTORED(run);
        EXPECT_EQ(swap.dir.tree(), swap.files_with({"BSTAQ000"}));
    }
}

TEST(DiskSwap, YesAfterRoomWasMadeCompletesTheConversion) {
    SwapRun swap;
    PtyRun run(swap.launch());
    ASSERT_TRUE(run.read_until(kPrompt)) << run.out();
    ASSERT_TRUE(run.wait_for_key_mode());
    swap.set_free_space(1000);
    run.send("y");
    EXPECT_EQ(run.wait_exit(), 0);
    EXPECT_EQ(run.out(), kFirstTwoLines + kAnswered + "BSTAQ002        50\n");
    EXPECT_EQ(run.err(), "");
    EXPECT_TERMINAL_RESTORED(run);
    EXPECT_EQ(swap.dir.tree(), swap.files_with({"BSTAQ000", "BSTAQ001", "BSTAQ002"}));
    EXPECT_EQ(read_file(swap.dir / "out/BSTAQ001"), plain_data(300, 2));
}

// The prompt holds the run between two entries: a container that vanishes
// meanwhile fails the next entry with its open line; what was written stays.
TEST(DiskSwap, ArchiveThatVanishesWhileWaitingFailsTheNextEntry) {
    SwapRun swap;
    PtyRun run(swap.launch());
    ASSERT_TRUE(run.read_until(kPrompt)) << run.out();
    ASSERT_TRUE(run.wait_for_key_mode());
    ASSERT_EQ(::unlink((swap.dir / "STAGE.BGK").c_str()), 0);
    swap.set_free_space(1000);
    run.send("y");
    EXPECT_EQ(run.wait_exit(), 1);
    // The entry on hand when the prompt came was loaded before it.
    EXPECT_EQ(run.out(), kFirstTwoLines + kAnswered);
    EXPECT_EQ(run.err(), "varnex: " + sjis("ファイルのオープンに失敗しました(STAGE.BGK)") + "\n");
    EXPECT_EQ(read_file(swap.dir / "out/BSTAQ000"), plain_data(100));
    EXPECT_EQ(read_file(swap.dir / "out/BSTAQ001"), plain_data(300, 2));
    EXPECT_EQ(swap.dir.tree(), (std::vector<std::string>{"CG.AGK", "free-space", "out/", "out/BSTAQ000", "out/BSTAQ001"}));
}

// A container that changes while the prompt holds the run is read as it
// stands for the next entry, whether it was written over or replaced.
TEST(DiskSwap, ArchiveThatChangesWhileWaitingIsReadAsItStands) {
    for (const bool renamed : {false, true}) {
        SCOPED_TRACE(renamed ? "replaced by a rename" : "written over in place");
        SwapRun swap;
        PtyRun run(swap.launch());
        ASSERT_TRUE(run.read_until(kPrompt)) << run.out();
        ASSERT_TRUE(run.wait_for_key_mode());
        ArchiveWriter changed;
        changed.add('Q', plain_data(100));
        changed.add('Q', plain_data(300, 2));
        changed.add('Q', plain_data(70, 9));
        changed.write(swap.dir / (renamed ? "NEW.BGK" : "STAGE.BGK"));
        if (renamed) std::filesystem::rename(swap.dir / "NEW.BGK", swap.dir / "STAGE.BGK");
        swap.set_free_space(1000);
        run.send("y");
        EXPECT_EQ(run.wait_exit(), 0);
        // The loader reads the record afresh; the line's stored size is the
        // driver's, from the directory it read before the conversion.
        EXPECT_EQ(run.out(), kFirstTwoLines + kAnswered + "BSTAQ002        50 -> 70\n");
        EXPECT_EQ(run.err(), "");
        EXPECT_EQ(read_file(swap.dir / "out/BSTAQ002"), plain_data(70, 9));
    }
}

TEST(DiskSwap, DataFileThatVanishesWhileWaitingFailsTheNextEntry) {
    ScratchDir dir;
    DataFileWriter data;
    data.add("ONE", "BIN", plain_data(100));
    data.add("PAL", "PAL", palette_block());
    data.add("THREE", "BIN", plain_data(50));
    data.write(dir / "MAIN.DAT", dir / "MAIN.IDX");
    ::mkdir((dir / "out").c_str(), 0755);
    std::ofstream(dir / "free-space") << 200 << "\n";
    PtyLaunch l;
    l.binary = fake_space_binary();
    l.args = {"MAIN.DAT", "out"};
    l.cwd = dir.path();
    l.env = {"VARNEX_TEST_FREE_SPACE=" + (dir / "free-space")};

    PtyRun run(l);
    const std::string lines = "ONE.BIN         100\nPAL.PAL         8194\n";
    ASSERT_TRUE(run.read_until(lines + kPrompt)) << run.out();
    ASSERT_TRUE(run.wait_for_key_mode());
    ASSERT_EQ(::unlink((dir / "MAIN.DAT").c_str()), 0);
    std::ofstream(dir / "free-space", std::ios::trunc) << 100000 << "\n";
    run.send("y");
    EXPECT_EQ(run.wait_exit(), 1);
    EXPECT_EQ(run.out(), lines + kAnswered);
    EXPECT_EQ(run.err(), "varnex: " + sjis("ファイルのオープンに失敗しました(MAIN.DAT)") + "\n");
    EXPECT_EQ(read_file(dir / "out/ONE.BIN"), plain_data(100));
    EXPECT_EQ(read_file(dir / "out/PAL.PAL"), palette_block());
}

TEST(DiskSwap, FreeSpaceFigureDecidesWhetherToAsk) {
    struct Case {
        long long free_bytes;
        int status;
        std::string out;
        std::vector<std::string> outputs;
    };
    const std::vector<Case> cases{
        {300, 0, kFirstTwoLines + "BSTAQ002        50\n", {"BSTAQ000", "BSTAQ001", "BSTAQ002"}},  // exactly enough
        {299, 1, kFirstTwoLines + kAnswered + kStopped, {"BSTAQ000"}},
        {-1, 1, "BSTAQ000        100\n" + sjis("出力先ディスクの使用状況がわかりません\n"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.free_bytes);
        SwapRun swap;
        swap.set_free_space(c.free_bytes);
        PtyRun run(swap.launch(""));
        EXPECT_EQ(run.wait_exit(), c.status);
        EXPECT_EQ(run.out(), c.out);
        EXPECT_EQ(run.err(), "");
        EXPECT_EQ(swap.dir.tree(), swap.files_with(c.outputs));
    }
}

// Every signal whose default action ends the process puts the terminal back
// first, and the process still ends by the signal.
TEST(DiskSwap, SignalWhileWaitingRestoresTheTerminal) {
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ}) {
        SCOPED_TRACE(sig);
        SwapRun swap;
        PtyRun run(swap.launch());
        ASSERT_TRUE(run.read_until(kPrompt)) << run.out();
        ASSERT_TRUE(run.wait_for_key_mode());
        run.send_signal(sig);
        EXPECT_EQ(run.wait_exit(), 128 + sig);
        EXPECT_EQ(run.out(), kFirstTwoLines + kPrompt);
        EXPECT_TERMINAL_RESTORED(run);
        EXPECT_EQ(swap.dir.tree(), swap.files_with({"BSTAQ000"}));
    }
}

// Stopped at the prompt (SIGTSTP), the terminal is the shell's again; put
// back into the foreground, the prompt takes its key as before, and nothing
// is shown twice.
TEST(DiskSwap, StopAndContinueAtThePrompt) {
    SwapRun swap;
    PtyLaunch launch = swap.launch();
    // A shell with job control runs varnex as a job of its own, as a login
    // shell does; it reads a line while the job is stopped, then resumes it.
    launch.args.insert(launch.args.begin(), launch.binary);
    // bash finds its terminal through its standard error when it starts,
    // so it starts with that on the terminal; varnex gets the pipe back.
    const std::string job = "set -m; \"$0\" \"$@\" 2>&3; read -r line; fg";
    launch.args.insert(launch.args.begin(),
                       {"-c", "exec 3>&2 2>/dev/tty; exec /bin/bash -c '" + job + "' \"$@\"", "sh"});
    launch.binary = "/bin/sh";
    PtyRun run(launch);
    ASSERT_TRUE(run.read_until(kPrompt)) << run.out();
    ASSERT_TRUE(run.wait_for_key_mode()) << describe_line_settings(run.attributes()) << run.err();
    const struct termios raw = run.attributes();
    run.send_signal_to_foreground(SIGTSTP);
    // The shell's read waits in the terminal's own mode.
    bool restored = false;
    for (int k = 0; k < 500 && !restored; ++k) {
        restored = same_line_settings(run.attributes(), run.initial_attributes());
        if (!restored) ::usleep(10000);
    }
    EXPECT_TRUE(restored) << describe_line_settings(run.attributes());
    ASSERT_TRUE(run.read_until("Stopped")) << run.out();  // the shell saw the job stop
    run.send("\n");
    ASSERT_TRUE(run.wait_for_key_mode()) << run.out() << "|" << run.err();
    EXPECT_TRUE(same_line_settings(run.attributes(), raw));
    run.send("n");
    EXPECT_EQ(run.wait_exit(), 1);
    EXPECT_EQ(run.out().find(kPrompt), run.out().rfind(kPrompt)) << "the prompt came twice";
    const std::string tail = "\n\n" + kStopped;  // the key taken, then the stop line
    EXPECT_EQ(run.out().substr(run.out().size() - std::min(run.out().size(), tail.size())), tail) << run.out();
    EXPECT_TERMINAL_RESTORED(run);
    EXPECT_EQ(swap.dir.tree(), swap.files_with({"BSTAQ000"}));
}

// A terminal that goes away is the end of the input: the run stops instead
// of asking forever.
TEST(DiskSwap, HangUpWhileWaitingStops) {
    SwapRun swap;
    PtyLaunch launch = swap.launch();
    launch.controlling_terminal = false;
    PtyRun run(launch);
    ASSERT_TRUE(run.read_until(kPrompt)) << run.out();
    ASSERT_TRUE(run.wait_for_key_mode());
    run.hang_up();
    EXPECT_EQ(run.wait_exit(), 1);
    // The stop line could not reach the terminal that went away: that is
    // said where it can be read.
    EXPECT_EQ(run.err(), "varnex: standard output: Input/output error\n");
    EXPECT_EQ(swap.dir.tree(), swap.files_with({"BSTAQ000"}));
}

// Standard input that is not a terminal gives one key per byte; its end
// stops as N does. The terminal, here only standard output, is left alone.
TEST(DiskSwap, KeysFromStandardInputThatIsNotATerminal) {
    struct Case {
        std::string input;
        size_t prompts;
    };
    const std::vector<Case> cases{{"", 1}, {"y", 2}, {"\ny", 3}, {"n", 1}, {"yN", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.input));
        SwapRun swap;
        PtyRun run(swap.launch(c.input));
        EXPECT_EQ(run.wait_exit(), 1);
        EXPECT_EQ(run.out(), kFirstTwoLines + repeat(kAnswered, c.prompts) + kStopped);
        EXPECT_EQ(run.err(), "");
        EXPECT_TERMINAL_RESTORED(run);
        EXPECT_EQ(swap.dir.tree(), swap.files_with({"BSTAQ000"}));
    }
}

// ---- a real small file system ------------------------------------------------

void write_pair(const ScratchDir& dir, const std::vector<Bytes>& entries) {
    ArchiveWriter control;
    control.add('P', palette_block());
    control.write(dir / "CG.AGK");
    ArchiveWriter conv;
    for (const Bytes& e : entries) conv.add('Q', e);
    conv.write(dir / "STAGE.BGK");
}

// A pair of one 300-byte entry beside a small disk that is full, if it
// could be mounted.
struct FullDisk {
    FullDisk() {
        if (!disk.mounted()) return;
        write_pair(dir, {plain_data(300)});
        disk.fill("filler");
    }
    ScratchDir dir;
    SmallDisk disk{dir};
};

TEST(DiskSwapOnSmallDisk, FullDiskAsksUntilRoomIsMade) {
    const FullDisk full;
    const ScratchDir& dir = full.dir;
    const SmallDisk& disk = full.disk;
    if (!disk.mounted()) GTEST_SKIP() << disk.why_not();

    PtyLaunch launch;
    launch.args = {"CG.AGK", "STAGE.BGK", "mnt"};
    launch.cwd = dir.path();
    PtyRun run(launch);
    ASSERT_TRUE(run.read_until("BSTAQ000        300\n" + kPrompt)) << run.out();
    ASSERT_TRUE(run.wait_for_key_mode());
    ASSERT_EQ(::unlink((disk.path() + "/filler").c_str()), 0);
    run.send("y");
    EXPECT_EQ(run.wait_exit(), 0);
    EXPECT_EQ(run.out(), "BSTAQ000        300\n" + kAnswered);
    EXPECT_EQ(run.err(), "");
    EXPECT_TERMINAL_RESTORED(run);
    EXPECT_EQ(read_file(disk.path() + "/BSTAQ000"), plain_data(300));
}

TEST(DiskSwapOnSmallDisk, FullDiskWithNoMoreInputStops) {
    const FullDisk full;
    const ScratchDir& dir = full.dir;
    if (!full.disk.mounted()) GTEST_SKIP() << full.disk.why_not();

    // Both outputs go to files, and the run still has a deadline: the shell
    // becomes varnex, so a run that asks forever is ended with it, and the
    // size limit keeps such a run from filling the disk with prompts.
    PtyRun run(shell_launch("ulimit -f 64; exec \"$0\" CG.AGK STAGE.BGK mnt > log.out 2> log.err", dir.path()));
    EXPECT_EQ(run.wait_exit(), 1);
    const Bytes out = read_file(dir / "log.out");
    EXPECT_EQ(std::string(out.begin(), out.end()), "BSTAQ000        300\n" + kAnswered + kStopped);
    EXPECT_EQ(read_file(dir / "log.err"), Bytes{});
    EXPECT_EQ(dir.tree(),
              (std::vector<std::string>{"CG.AGK", "STAGE.BGK", "log.err", "log.out", "mnt/", "mnt/filler"}));
}

// The measure says there is room, the disk runs out while writing: a write
// that stops part-way names the file's whole size; one that writes nothing
// gives the system's text. The bytes written so far stay.
TEST(DiskSwapOnSmallDisk, DiskRunningFullDuringTheWrite) {
    for (const bool whole_chunks_left : {false, true}) {
        SCOPED_TRACE(whole_chunks_left ? "room for whole chunks" : "room for part of a chunk");
        ScratchDir dir;
        SmallDisk disk(dir);
        if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
        const Bytes big = plain_data(300000, 4);
        write_pair(dir, {plain_data(1000), big});
        const int64_t block = disk.block_size();
        // After the first file (one block), leave a multiple of 32768 or not.
        int64_t filler = 0;
        if (whole_chunks_left) filler = (disk.free_bytes() - block) % 32768;
        if (filler > 0) disk.fill("filler", filler);
        const int64_t room = disk.free_bytes() - block;
        ASSERT_GT(room, 0);
        ASSERT_LT(room, static_cast<int64_t>(big.size()));
        ASSERT_EQ(room % 32768 == 0, whole_chunks_left);

        std::ofstream(dir / "free-space") << 100000000 << "\n";
        PtyLaunch launch;
        launch.binary = fake_space_binary();
        launch.args = {"CG.AGK", "STAGE.BGK", "mnt"};
        launch.cwd = dir.path();
        launch.env = {"VARNEX_TEST_FREE_SPACE=" + (dir / "free-space")};
        launch.stdin_bytes = "";
        PtyRun run(launch);
        EXPECT_EQ(run.wait_exit(), 1);
        EXPECT_EQ(run.out(), "BSTAQ000        1000\nBSTAQ001        300000\n");
        EXPECT_EQ(run.err(), whole_chunks_left ? "varnex: MNT\\BSTAQ001: No space left on device\n"
                                               : "varnex: MNT\\BSTAQ001: write (300000)\n");
        EXPECT_EQ(read_file(disk.path() + "/BSTAQ000"), plain_data(1000));
        // The part that fitted went with its temporary file: no name stands
        // for an incomplete file.
        std::vector<std::string> left;
        for (const auto& e : std::filesystem::directory_iterator(disk.path())) left.push_back(e.path().filename());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (filler > 0 ? std::vector<std::string>{"BSTAQ000", "filler"}
                                    : std::vector<std::string>{"BSTAQ000"}));
    }
}

}  // namespace
}  // namespace varnex::test
