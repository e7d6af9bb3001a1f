// What a run leaves when someone works against it: links planted under the
// names it writes, signals in the middle of a file, a file size limit, an
// output that cannot be written, inputs that would wait for ever, and an
// output directory full of the names in another case.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/formats.h"
#include "support/pty_run.h"
#include "support/scratch.h"
#include "support/shell_launch.h"

extern char** environ;

namespace varnex::test {
namespace {

namespace fs = std::filesystem;

void write_control(const ScratchDir& dir) {
    ArchiveWriter control;
    control.add('P', palette_block());
    control.write(dir / "CG.AGK");
}

// The names below dir/out that are not complete output files of this run.
std::vector<std::string> temporaries(const std::string& out) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(out))
        if (e.path().filename().string().rfind(".varnex-", 0) == 0) names.push_back(e.path().filename());
    return names;
}

// Whether the run holds a file of out open: a file in the making, unnamed
// (shown as "out/#inode (deleted)") or under its temporary name.
bool making_a_file(pid_t run, const fs::path& out) {
    const fs::path dir = fs::canonical(out);
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(run) + "/fd", ec)) {
        std::error_code link_ec;
        const fs::path target = fs::read_symlink(e.path(), link_ec);
        if (!link_ec && target.parent_path() == dir) return true;
    }
    return false;
}

// Starts varnex in the background with both output streams on /dev/null.
pid_t spawn_varnex(const std::vector<std::string>& args, const std::string& cwd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    // Started as a shell starts a command: the signals at their default.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigdefault(&attr, &all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    std::vector<std::string> words{varnex_binary()};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = program_environment({});
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return rc == 0 ? pid : -1;
}

int exit_status(pid_t pid) {
    int st = 0;
    ::waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

// Someone who can write into the output directory plants links to a file
// outside it under every name the run writes, for as long as it runs.
TEST(OutputSafety, LinksPlantedDuringTheRunAreNeverFollowed) {
    ScratchDir dir;
    write_control(dir);
    ArchiveWriter conv;
    std::vector<std::string> names;
    for (int i = 0; i < 200; ++i) {
        conv.add('Q', plain_data(2000, static_cast<uint8_t>(i)));
        char name[16];
        std::snprintf(name, sizeof name, "BSTAQ%03d", i);
        names.push_back(name);
    }
    conv.write(dir / "STAGE.BGK");
    fs::create_directory(dir / "out");
    write_file(dir / "outside", bytes_of("keep me"));

    const pid_t racer = ::fork();
    ASSERT_GE(racer, 0);
    if (racer == 0) {
        // Ends with the test, whatever becomes of it, and after a minute at most.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline)
            for (const std::string& n : names) (void)!::symlink((dir / "outside").c_str(), (dir / ("out/" + n)).c_str());
        ::_exit(0);
    }
    const pid_t run = spawn_varnex({"CG.AGK", "STAGE.BGK", "out"}, dir.path());
    ASSERT_GT(run, 0);
    const int status = exit_status(run);
    ::kill(racer, SIGKILL);
    ::waitpid(racer, nullptr, 0);

    EXPECT_EQ(status, 0);
    EXPECT_EQ(read_file(dir / "outside"), bytes_of("keep me"));
    for (int i = 0; i < 200; ++i) {
        const std::string path = dir / ("out/" + names[static_cast<size_t>(i)]);
        EXPECT_FALSE(fs::is_symlink(path)) << path;
        EXPECT_EQ(read_file(path), plain_data(2000, static_cast<uint8_t>(i))) << path;
    }
    EXPECT_TRUE(temporaries(dir / "out").empty());
}

// A signal in the middle of a file: the file being written is gone with its
// temporary name, the files before it stay whole, and the run ends by the
// signal.
TEST(OutputSafety, ASignalMidFileLeavesOnlyCompleteFiles) {
    ScratchDir dir;
    DataFileWriter data;
    data.add("COLORS", "PAL", palette_block());
    constexpr int kRecords = 6;
    constexpr size_t kSize = 12u << 20;
    for (int i = 0; i < kRecords; ++i) data.add("BIG" + std::to_string(i), "BIN", plain_data(kSize, static_cast<uint8_t>(i)));
    data.write(dir / "MAIN.DAT", dir / "MAIN.IDX");
    fs::create_directory(dir / "out");

    for (const int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        bool caught = false;
        for (int attempt = 0; attempt < 10 && !caught; ++attempt) {
            for (const auto& e : fs::directory_iterator(dir / "out")) fs::remove(e.path());
            const pid_t run = spawn_varnex({"MAIN.DAT", "out"}, dir.path());
            ASSERT_GT(run, 0);
            // Waits for a file in the making, then interrupts it.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!caught && std::chrono::steady_clock::now() < deadline && ::waitpid(run, nullptr, WNOHANG) == 0) {
                if (making_a_file(run, dir / "out")) {
                    ::kill(run, sig);
                    caught = true;
                }
            }
            const int status = caught ? exit_status(run) : 0;
            if (!caught) continue;
            EXPECT_EQ(status, 128 + sig);
            EXPECT_TRUE(temporaries(dir / "out").empty());
            for (const auto& e : fs::directory_iterator(dir / "out")) {
                const std::string name = e.path().filename();
                if (name == "COLORS.PAL") continue;
                ASSERT_EQ(name.size(), 8u) << name;
                const int i = name[3] - '0';
                EXPECT_EQ(read_file(e.path()), plain_data(kSize, static_cast<uint8_t>(i))) << name;
            }
        }
        EXPECT_TRUE(caught) << "no file was ever seen in the making";
    }
}

// A limit inside a piece of the write cuts it short; a limit where a piece
// ends (512-byte blocks in sh, 1,024 in bash: 32 or 64 KiB, both ends of a
// 32 KiB piece) fails the next write outright, which raises SIGXFSZ: the
// run reports it as a failed write and does not end by the signal.
TEST(OutputSafety, FileSizeLimitLeavesNoPartialFile) {
    struct Case {
        const char* limit;
        int32_t size;
        const char* err;
    } cases[] = {
        {"8", 20000, "varnex: OUT\\BSTAQ001: write (20000)\n"},
        {"64", 100000, "varnex: OUT\\BSTAQ001: File too large\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        ScratchDir dir;
        write_control(dir);
        ArchiveWriter conv;
        conv.add('Q', plain_data(100));
        conv.add('Q', plain_data(c.size, 2));
        conv.write(dir / "STAGE.BGK");
        fs::create_directory(dir / "out");
        PtyRun run(shell_launch("ulimit -f " + std::string(c.limit) + "; exec \"$0\" CG.AGK STAGE.BGK out", dir.path()));
        EXPECT_EQ(run.wait_exit(), 1);
        EXPECT_EQ(run.err(), c.err);
        EXPECT_EQ(dir.tree(), (std::vector<std::string>{"CG.AGK", "STAGE.BGK", "out/", "out/BSTAQ000"}));
    }
}

// The files are the main job: they are all written, and then the lost lines
// are reported, with exit status 1.
TEST(OutputSafety, StandardOutputThatCannotBeWrittenIsReportedAtTheEnd) {
    ScratchDir dir;
    write_control(dir);
    ArchiveWriter conv;
    for (int i = 0; i < 3; ++i) conv.add('Q', plain_data(100, static_cast<uint8_t>(i)));
    conv.write(dir / "STAGE.BGK");
    const std::vector<std::string> written{"CG.AGK", "STAGE.BGK", "out/", "out/BSTAQ000", "out/BSTAQ001", "out/BSTAQ002"};
    struct Case {
        const char* name;
        std::string script;
        std::string err;
    } cases[] = {
        {"full device", "\"$0\" CG.AGK STAGE.BGK out >/dev/full", "varnex: standard output: No space left on device\n"},
        // The reader is gone before the first line; SIGPIPE ignored, as
        // some shells and services start their commands.
        {"closed pipe", "trap '' PIPE; { sleep 0.3; \"$0\" CG.AGK STAGE.BGK out; echo $? >status; } | true; exit $(cat status)",
         "varnex: standard output: Broken pipe\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir / "out");
        fs::create_directory(dir / "out");
        PtyRun run(shell_launch(c.script, dir.path()));
        EXPECT_EQ(run.wait_exit(), 1);
        EXPECT_EQ(run.err(), c.err);
        fs::remove(dir / "status");
        EXPECT_EQ(dir.tree(), written);
    }
}

// An input that is a FIFO could make the run wait for a writer that never
// comes: it is refused at once.
TEST(OutputSafety, AFifoAsAnyInputIsRefusedAtOnce) {
    const std::string open_failed = "ファイルのオープンに失敗しました";
    struct Case {
        std::vector<std::string> args;
        std::string fifo;
        std::string out;
        std::string err;
    } cases[] = {
        {{"CG.AGK", "STAGE.BGK"}, "CG.AGK", "", "varnex: " + sjis(open_failed + "(CG.AGK)") + "\n"},
        {{"CG.AGK", "STAGE.BGK"}, "STAGE.BGK", "", "varnex: " + sjis(open_failed + "(STAGE.BGK)") + "\n"},
        {{"MAIN.DAT"}, "MAIN.DAT", "", "varnex: " + sjis(open_failed + "(MAIN.DAT)") + "\n"},
        {{"MAIN.DAT"}, "MAIN.IDX", sjis(".IDXファイルが読み込めません") + "\n", "varnex: MAIN.IDX: Illegal seek\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fifo);
        ScratchDir dir;
        write_control(dir);
        ArchiveWriter conv;
        conv.add('Q', plain_data(100));
        conv.write(dir / "STAGE.BGK");
        DataFileWriter data;
        data.add("COLORS", "PAL", palette_block());
        data.write(dir / "MAIN.DAT", dir / "MAIN.IDX");
        fs::remove(dir / c.fifo);
        ASSERT_EQ(::mkfifo((dir / c.fifo).c_str(), 0644), 0);
        std::string script = "exec \"$0\"";
        for (const std::string& a : c.args) script += " " + a;
        PtyRun run(shell_launch(script, dir.path()));
        EXPECT_EQ(run.wait_exit(1000), 1);
        EXPECT_EQ(run.out(), c.out);
        EXPECT_EQ(run.err(), c.err);
    }
}

// Every old file in another case is replaced, and none is left beside the
// new one.
TEST(OutputSafety, NamesInAnotherCaseAreAllReplaced) {
    ScratchDir dir;
    DataFileWriter data;
    data.add("COLORS", "PAL", palette_block());
    for (int i = 0; i < 3000; ++i) data.add("F" + std::to_string(i), "BIN", bytes_of("new"));
    data.write(dir / "MAIN.DAT", dir / "MAIN.IDX");
    fs::create_directory(dir / "out");
    for (int i = 0; i < 3000; ++i) write_file(dir / ("out/f" + std::to_string(i) + ".bin"), bytes_of("old"));
    const RunResult r = run_varnex({"MAIN.DAT", "out"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    size_t count = 0;
    for (const auto& e : fs::directory_iterator(dir / "out")) {
        const std::string name = e.path().filename();
        ++count;
        if (name == "COLORS.PAL") continue;
        EXPECT_EQ(name[0], 'F') << name;
        EXPECT_EQ(read_file(e.path()), bytes_of("new")) << name;
    }
    EXPECT_EQ(count, 3001u);
}

}  // namespace
}  // namespace varnex::test
