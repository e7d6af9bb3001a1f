// The type F encoder on the benchmark workloads' bytes, timed side by side
// with gzip -9 on the same bytes in this run, and its output size beside
// gzip -9's and that of a greedy parse (the longest match at each step).
//
//   varnex_bench_encode [runs] [MiB] [scratch-dir]
//
// One line per workload: "encode NAME ENCODER-S GZIP-S ENCODER-BYTES
// GZIP-BYTES GREEDY-BYTES", best wall times of runs.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/byte_source.h"
#include "bench_data.h"
#include "decoders/type_f.h"
#include "encoders/type_f_encoder.h"
#include "platform/processors.h"

extern char** environ;

using namespace varnex;

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// gzip -9 of path into out_path; returns the wall time.
double time_gzip(const std::string& path, const std::string& out_path) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const char* argv[] = {"gzip", "-9", "-c", path.c_str(), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "gzip", &actions, nullptr, const_cast<char**>(argv), environ) != 0) {
        std::fprintf(stderr, "cannot run gzip\n");
        std::exit(1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    const double t = seconds_since(start);
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "gzip failed\n");
        std::exit(1);
    }
    return t;
}

// The size of a greedy type F parse: at each position the longest match
// within the window (found by comparing every earlier position with the same
// first three bytes), taken when it is 2 bytes or more.
size_t greedy_size(const test::Bytes& data) {
    constexpr size_t kWindow = 4096;
    constexpr size_t kLongest = 255;
    const size_t n = data.size();
    std::vector<int64_t> head(1 << 16, -1);
    std::vector<int64_t> prev(n, -1);
    const auto key = [&](size_t i) {
        return ((data[i] | (uint32_t{data[i + 1]} << 8) | (uint32_t{data[i + 2]} << 16)) * 2654435761u) >> 16;
    };
    const auto insert = [&](size_t i) {
        if (i + 2 >= n) return;
        const uint32_t k = key(i);
        prev[i] = head[k];
        head[k] = static_cast<int64_t>(i);
    };
    size_t bytes = 0;
    size_t items = 0;
    std::vector<int64_t> last_pair(1 << 16, -1);
    size_t paired = 0;  // positions entered in last_pair so far
    for (size_t i = 0; i < n;) {
        for (; paired < i; ++paired)
            if (paired + 1 < n) last_pair[data[paired] | (data[paired + 1] << 8)] = static_cast<int64_t>(paired);
        size_t best = 0;
        const size_t limit = std::min(kLongest, n - i);
        if (i + 2 < n) {
            for (int64_t j = head[key(i)]; j >= 0 && i - static_cast<size_t>(j) <= kWindow; j = prev[j]) {
                size_t len = 0;
                while (len < limit && data[static_cast<size_t>(j) + len] == data[i + len]) ++len;
                best = std::max(best, len);
                if (best == limit) break;
            }
        }
        if (best < 2 && i + 1 < n) {
            const int64_t j = last_pair[data[i] | (data[i + 1] << 8)];
            if (j >= 0 && i - static_cast<size_t>(j) <= kWindow) best = 2;
        }
        const size_t step = best >= 2 ? best : 1;
        bytes += best >= 2 ? (best <= 15 ? 2 : 3) : 1;
        ++items;
        for (size_t k = 0; k < step; ++k) insert(i + k);
        i += step;
    }
    ++items;  // the end marker
    bytes += 3;
    return bytes + 2 * ((items + 15) / 16);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    const size_t mib = argc > 2 ? static_cast<size_t>(std::atoi(argv[2])) : 16;
    const std::string dir = argc > 3 ? argv[3] : "/tmp";
    const size_t size = mib << 20;

    const struct {
        const char* name;
        test::Bytes data;
    } workloads[] = {
        {"mixed", bench::mixed_content(size)},
        {"plane", bench::plane_content(size)},
        {"stored", test::plain_data(size)},
    };
    const unsigned threads = usable_processors();  // as pack gives them
    for (const auto& w : workloads) {
        const std::string path = dir + "/varnex-encode-" + w.name + ".bin";
        const std::string gz_path = path + ".gz";
        test::write_file(path, w.data);

        double encoder = 1e30;
        double gzip = 1e30;
        std::vector<uint8_t> stream;
        for (int r = 0; r < runs; ++r) {
            // Alternated, so that both see the machine in the same state.
            const auto start = std::chrono::steady_clock::now();
            stream = encode_type_f(w.data, threads);
            encoder = std::min(encoder, seconds_since(start));
            gzip = std::min(gzip, time_gzip(path, gz_path));
        }
        struct stat st;
        const size_t gz_bytes = ::stat(gz_path.c_str(), &st) == 0 ? static_cast<size_t>(st.st_size) : 0;

        // The stream is only worth its size if the program reads it back.
        MemorySource input(stream);
        Heap heap;
        const Decoded back = expand_type_f(heap, input, 0);
        if (back.size != static_cast<int32_t>(w.data.size()) ||
            !std::equal(w.data.begin(), w.data.end(), back.block.data())) {
            std::fprintf(stderr, "%s: the stream does not expand back\n", w.name);
            return 1;
        }
        std::printf("encode %s %.4f %.4f %zu %zu %zu\n", w.name, encoder, gzip, stream.size(), gz_bytes,
                    greedy_size(w.data));
        std::remove(path.c_str());
        std::remove(gz_path.c_str());
    }
    return 0;
}
