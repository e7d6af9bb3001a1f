// pack as the tool runs it, without its command line: the bench row compares
// repacking an unedited archive with varnex converting it.
//   varnex_bench_pack CTRL.xGK CONV.xGK DIR OUTDIR
// And what any rebuild of that archive spends at the least, for the row that
// bounds it: the container read whole into memory (what is written must be
// what was read, never a file that can change meanwhile) and written to a
// new file of OUTDIR, on the disk before it takes its name.
//   varnex_bench_pack --synced-copy CONTAINER OUTDIR
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pack/pack.h"

namespace {

// Read in the pieces pack reads the base in, and written as they arrive by a
// thread of its own, each piece sent on to the disk as it is written: pack's
// two paths without its checks. false on any failure.
bool synced_copy(const std::string& from, const std::string& out_dir) {
    constexpr size_t kPiece = 2u << 20;
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    const std::string name = from.substr(from.find_last_of('/') + 1);
    const std::string temp = out_dir + "/." + name + ".tmp";
    // Without a name until it is whole where the host can, as pack's files
    // are: a new name would be synced with its directory.
#if defined(O_TMPFILE)
    int out = ::open(out_dir.c_str(), O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666);
    const bool unnamed = out >= 0;
#else
    int out = -1;
    const bool unnamed = false;
#endif
    if (!unnamed) out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    struct stat st;
    if (in < 0 || out < 0 || ::fstat(in, &st) != 0) return false;
    // One byte of room more than the file holds, for the read that finds its
    // end; the bytes never move.
    const size_t room = static_cast<size_t>(st.st_size) + 1;
    std::vector<unsigned char> held;
    held.reserve(room);
#if defined(MADV_HUGEPAGE)
    // Huge pages under the held bytes, as pack asks for (on small pages the
    // faults cost more than the reading).
    const uintptr_t huge = 2u << 20;
    const uintptr_t first = (reinterpret_cast<uintptr_t>(held.data()) + huge - 1) & ~(huge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(held.data()) + room) & ~(huge - 1);
    if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#endif
    std::mutex m;
    std::condition_variable more;
    size_t arrived = 0;
    bool whole = false;
    bool written = true;
    std::thread writer([&] {
        for (size_t done = 0;;) {
            std::unique_lock<std::mutex> lock(m);
            more.wait(lock, [&] { return whole || arrived > done; });
            const size_t until = arrived;
            const bool last = whole;
            lock.unlock();
            if (until > done) {
                const size_t n = until - done;
                if (::write(out, held.data() + done, n) != static_cast<ssize_t>(n)) written = false;
#if defined(__linux__)
                ::sync_file_range(out, static_cast<off_t>(done), static_cast<off_t>(n), SYNC_FILE_RANGE_WRITE);
#endif
                done = until;
            }
            if (last && done == until) break;
        }
        written = written && ::fsync(out) == 0;
    });
    bool read = true;
    while (held.size() < room) {
        const size_t done = held.size();
        held.resize(std::min(room, done + kPiece));
        const ssize_t n = ::read(in, held.data() + done, held.size() - done);
        held.resize(done + static_cast<size_t>(n > 0 ? n : 0));
        if (n <= 0) {
            read = n == 0;
            break;
        }
        const std::lock_guard<std::mutex> lock(m);
        arrived = held.size();
        more.notify_one();
    }
    {
        const std::lock_guard<std::mutex> lock(m);
        whole = true;
        more.notify_one();
    }
    writer.join();
    const std::string final_name = out_dir + "/" + name;
    bool named = false;
    if (unnamed) {
        const std::string fd_path = "/proc/self/fd/" + std::to_string(out);
        named = ::linkat(AT_FDCWD, fd_path.c_str(), AT_FDCWD, final_name.c_str(), AT_SYMLINK_FOLLOW) == 0;
    } else {
        named = std::rename(temp.c_str(), final_name.c_str()) == 0;
    }
    return read && written && named && ::close(out) == 0 && ::close(in) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--synced-copy") return synced_copy(argv[2], argv[3]) ? 0 : 1;
    if (argc != 5) {
        std::cerr << "usage: varnex_bench_pack CTRL.xGK CONV.xGK DIR OUTDIR\n"
                     "       varnex_bench_pack --synced-copy CONTAINER OUTDIR\n";
        return 2;
    }
    varnex::PackOptions options;
    options.containers = {argv[1], argv[2]};
    options.dir = argv[3];
    options.out_dir = argv[4];
    options.text = varnex::TextMode::bytes;
    return varnex::pack(options).status();
}
