// Runs a command several times and prints the best wall time and the peak
// resident memory:   varnex_bench_measure RUNS FRESH-DIR[=SEED-DIR] -- COMMAND ARGS...
// FRESH-DIR is emptied (removed and made again) before each run, untimed,
// and given copies of the files of SEED-DIR when one is named; "-" for none.
// Output: "<best seconds> <peak RSS KiB>".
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

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5 || std::string(argv[3]) != "--") {
        std::fprintf(stderr, "usage: %s RUNS FRESH-DIR -- COMMAND ARGS...\n", argv[0]);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    std::string dir = argv[2];
    std::string seed;
    if (const size_t eq = dir.find('='); eq != std::string::npos) {
        seed = dir.substr(eq + 1);
        dir.resize(eq);
    }
    double best = 1e30;
    long peak_kib = 0;
    for (int r = 0; r < runs; ++r) {
        if (dir != "-") fresh(dir, seed);
        ::sync();
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Progress lines are not part of what is measured against.
            const int null_fd = ::open("/dev/null", O_WRONLY);
            ::dup2(null_fd, STDOUT_FILENO);
            ::execvp(argv[4], argv + 4);
            _exit(127);
        }
        int status = 0;
        struct rusage usage;
        ::wait4(pid, &status, 0, &usage);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "%s failed (status %d)\n", argv[4], status);
            return 1;
        }
        if (seconds < best) best = seconds;
        if (usage.ru_maxrss > peak_kib) peak_kib = usage.ru_maxrss;
    }
    std::printf("%.6f %ld\n", best, peak_kib);
    return 0;
}
