// Runs a command several times and prints the best wall time and the peak
// resident memory:   varnex_bench_measure RUNS FRESH-DIR[=SEED-DIR] -- COMMAND ARGS...
// FRESH-DIR is emptied (removed and made again) before each run, untimed,
// and given copies of the files of SEED-DIR when one is named; "-" for none.
// Output: "<best seconds> <peak RSS KiB>".
//
// Two commands, each after a "--" of its own, run in turn, A B A B ...,
// RUNS times each, after one untimed run of each: a line for each, A's
// first. Two commands compared with each other then meet the same state of
// the machine. On a virtual machine that hands free memory back to its
// host, a run that needs much fresh memory right after another command
// (or after an idle pause) is slowed while the host backs that memory
// again, a cost of the machine that falls on whichever command comes first
// and only on one that needs more memory than the command before it freed.
#include <fcntl.h>
#include <ftw.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

int remove_entry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

void fresh(const std::string& dir, const std::string& seed) {
    ::nftw(dir.c_str(), remove_entry, 64, FTW_DEPTH | FTW_PHYS);
    ::mkdir(dir.c_str(), 0777);
    if (seed.empty()) return;
    std::error_code ec;
    std::filesystem::copy(seed, dir, std::filesystem::copy_options::recursive, ec);
    if (ec) {
        std::fprintf(stderr, "cannot copy %s: %s\n", seed.c_str(), ec.message().c_str());
        std::exit(1);
    }
}

struct Measured {
    std::vector<char*> argv;  // the command, null-terminated
    double best = 1e30;
    long peak_kib = 0;
};

// One run of the command in a fresh FRESH-DIR; false when it failed.
bool run_once(const std::string& dir, const std::string& seed, Measured& m, bool timed) {
    if (dir != "-") fresh(dir, seed);
    ::sync();
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Progress lines are not part of what is measured against.
        const int null_fd = ::open("/dev/null", O_WRONLY);
        ::dup2(null_fd, STDOUT_FILENO);
        ::execvp(m.argv[0], m.argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage;
    ::wait4(pid, &status, 0, &usage);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed (status %d)\n", m.argv[0], status);
        return false;
    }
    if (!timed) return true;
    if (seconds < m.best) m.best = seconds;
    if (usage.ru_maxrss > m.peak_kib) m.peak_kib = usage.ru_maxrss;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5 || std::string(argv[3]) != "--") {
        std::fprintf(stderr, "usage: %s RUNS FRESH-DIR -- COMMAND ARGS... [-- COMMAND ARGS...]\n", argv[0]);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    std::string dir = argv[2];
    std::string seed;
    if (const size_t eq = dir.find('='); eq != std::string::npos) {
        seed = dir.substr(eq + 1);
        dir.resize(eq);
    }
    std::vector<Measured> commands(1);
    for (int i = 4; i < argc; ++i) {
        if (std::string(argv[i]) == "--") {
            commands.emplace_back();
            continue;
        }
        commands.back().argv.push_back(argv[i]);
    }
    if (commands.size() > 2 || commands.back().argv.empty()) {
        std::fprintf(stderr, "usage: %s RUNS FRESH-DIR -- COMMAND ARGS... [-- COMMAND ARGS...]\n", argv[0]);
        return 2;
    }
    for (Measured& m : commands) m.argv.push_back(nullptr);
    const bool in_turn = commands.size() == 2;
    if (in_turn)
        for (Measured& m : commands)
            if (!run_once(dir, seed, m, false)) return 1;
    for (int r = 0; r < runs; ++r)
        for (Measured& m : commands)
            if (!run_once(dir, seed, m, true)) return 1;
    for (const Measured& m : commands) std::printf("%.6f %ld\n", m.best, m.peak_kib);
    return 0;
}
