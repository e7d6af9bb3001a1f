#include "platform/signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "platform/temporary_names.h"
#include "support/scratch.h"

namespace varnex::test {
namespace {

// A child process that guards and makes temporary files in dir, then ends
// by SIGTERM; the exit status it gives instead says which step failed.
int signalled_child(const std::string& dir, int (*body)(int dir_fd)) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        install_cleanup_handlers();
        const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0) ::_exit(90);
        const int failed = body(fd);
        if (failed != 0) ::_exit(failed);
        ::raise(SIGTERM);
        ::_exit(99);  // not ended by the signal
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

// Guards a fresh name and makes the file under it; its name, or "".
std::string make_guarded(int dir_fd) {
    std::string name;
    const int r = under_temporary_name(dir_fd, "", name, [&](const char* temp) {
        const int fd = ::openat(dir_fd, temp, O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0) return -1;
        ::close(fd);
        return 0;
    });
    return r == 0 ? name : "";
}

// Gives a guarded temporary its final name, as a commit does.
bool finish(int dir_fd, const std::string& temp, const std::string& final_name) {
    const bool renamed = ::renameat(dir_fd, temp.c_str(), dir_fd, final_name.c_str()) == 0;
    release_temporary(temp.c_str());
    return renamed;
}

constexpr int kThreads = 8;
constexpr int kFilesEach = 300;
static_assert(kGuardedTemporaries % kThreads == 0);

TEST(TemporaryGuard, ThreadsGuardingAtOnceLeaveNoTemporaryAfterASignal) {
    // Each thread makes and names files, then holds its share of the whole
    // table when the signal comes: every slot is claimed and released many
    // times over by threads racing for them.
    ScratchDir dir;
    const int status = signalled_child(dir.path(), [](int dir_fd) {
        std::atomic<int> failures{0};
        std::atomic<int> holding{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < kFilesEach; ++i) {
                    const std::string temp = make_guarded(dir_fd);
                    if (temp.empty() || !finish(dir_fd, temp, "F" + std::to_string(t) + "_" + std::to_string(i)))
                        ++failures;
                }
                for (int i = 0; i < kGuardedTemporaries / kThreads; ++i)
                    if (make_guarded(dir_fd).empty()) ++failures;
                ++holding;
            });
        for (std::thread& t : threads) t.join();
        if (failures != 0) return 91;
        if (holding != kThreads) return 92;
        return 0;
    });
    EXPECT_EQ(status, 128 + SIGTERM);
    const std::vector<std::string> tree = dir.tree();
    EXPECT_EQ(tree.size(), static_cast<size_t>(kThreads * kFilesEach));
    for (const std::string& name : tree) EXPECT_FALSE(is_temporary_name(name)) << name;
}

TEST(TemporaryGuard, AFullTableMakesTheNextGuardWaitForARelease) {
    ScratchDir dir;
    const int status = signalled_child(dir.path(), [](int dir_fd) {
        std::vector<std::string> held;
        for (int i = 0; i < kGuardedTemporaries; ++i) {
            held.push_back(make_guarded(dir_fd));
            if (held.back().empty()) return 91;
        }
        std::atomic<bool> guarded{false};
        std::thread next([&] {
            if (!make_guarded(dir_fd).empty()) guarded = true;
        });
        // A correct guard never returns here, however long this waits.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (guarded) return 93;
        if (!finish(dir_fd, held.front(), "KEPT")) return 94;
        next.join();
        if (!guarded) return 95;
        return 0;
    });
    EXPECT_EQ(status, 128 + SIGTERM);
    EXPECT_EQ(dir.tree(), std::vector<std::string>{"KEPT"});
}

}  // namespace
}  // namespace varnex::test
