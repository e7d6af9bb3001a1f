// The minimal reader/writer that the stored-entry path is compared with: the
// same 32 KiB reads into one block per entry and 32 KiB writes, with none of
// the program's checks, names or messages.
//   varnex_bench_copy archive ARCHIVE OUTDIR      (2048-byte directory)
//   varnex_bench_copy data DATA-FILE INDEX OUTDIR
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr size_t kPiece = 32768;

// Holds the whole entry in memory before the output file is opened, so a failed seek or a short
// read ends the process without creating that file.
void copy_entry(const char* container, long offset, size_t size, const std::string& out) {
    FILE* in = std::fopen(container, "rb");
    if (in == nullptr || std::fseek(in, offset, SEEK_SET) != 0) std::exit(1);
    // An empty entry still gets a one-byte block; both loops are then skipped and an empty file
    // results.
    auto* block = static_cast<unsigned char*>(std::malloc(size ? size : 1));
    for (size_t done = 0; done < size;) {
        // The last piece is whatever remains: 70000 bytes go as 32768, 32768 and 4464.
        const size_t piece = size - done < kPiece ? size - done : kPiece;
        if (std::fread(block + done, 1, piece, in) != piece) std::exit(1);
        done += piece;
    }
    std::fclose(in);
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    for (size_t done = 0; done < size;) {
        const size_t piece = size - done < kPiece ? size - done : kPiece;
        // A partial write counts as a failure and is not resumed.
        if (::write(fd, block + done, piece) != static_cast<ssize_t>(piece)) std::exit(1);
        done += piece;
    }
    ::close(fd);
    std::free(block);
}

std::vector<unsigned char> slurp(const char* path) {
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) std::exit(1);
    std::vector<unsigned char> data;
    unsigned char buf[kPiece];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
    std::fclose(f);
    return data;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "archive" && argc == 4) {
        FILE* f = std::fopen(argv[2], "rb");
        unsigned char dir[2048];
        if (f == nullptr || std::fread(dir, 1, sizeof dir, f) != sizeof dir) return 1;
        std::fclose(f);
        for (int i = 0; i < 256; ++i) {
            const unsigned char* r = dir + 8 * i;
            // A zero here marks a slot without an entry. Its number is still used up, so the names
            // keep the slot's index.
            if (r[4] == 0) continue;
            // Archive records store the high byte first: 01 02 03 is 66051. The data index below
            // stores the low byte first.
            const long offset = (r[1] << 16) | (r[2] << 8) | r[3];
            const size_t size = static_cast<size_t>((r[5] << 16) | (r[6] << 8) | r[7]);
            copy_entry(argv[2], offset, size, std::string(argv[3]) + "/E" + std::to_string(i));
        }
        return 0;
    }
    if (mode == "data" && argc == 5) {
        const std::vector<unsigned char> idx = slurp(argv[3]);
        // The bound drops an incomplete record at the end: 70 bytes of index give two entries.
        for (size_t i = 0; i + 32 <= idx.size(); i += 32) {
            const unsigned char* r = idx.data() + i;
            // The top byte is widened to unsigned before the shift, which could otherwise reach
            // the sign bit of an int. An offset of 2 GiB or more turns negative here, and the seek
            // in copy_entry then fails.
            const long offset = static_cast<int32_t>(r[24] | (r[25] << 8) | (r[26] << 16) | (static_cast<uint32_t>(r[27]) << 24));
            const auto size = static_cast<size_t>(r[28] | (r[29] << 8) | (r[30] << 16) | (static_cast<uint32_t>(r[31]) << 24));
            copy_entry(argv[2], offset, size, std::string(argv[4]) + "/E" + std::to_string(i / 32));
        }
        return 0;
    }
    std::fprintf(stderr, "usage: %s archive ARCHIVE OUTDIR | data DATA INDEX OUTDIR\n", argv[0]);
    return 2;
}
