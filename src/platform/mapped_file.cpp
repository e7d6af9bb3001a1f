/*
 * Holds a file's bytes either as a private read-only mapping or in a vector, with view_ telling
 * which: bytes() shows the mapping when view_ is not null. open tries the mapping first and falls
 * back to read_to_end.
 */
#include "platform/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "platform/heap.h"

namespace varnex {
namespace {

// To the end, not to the size fstat gave: a file of a size the host does
// not know in advance gives 0 there.
bool read_to_end(int fd, size_t expected, std::vector<uint8_t>& bytes) {
    bytes.resize(expected);
    size_t done = 0;
    for (;;) {
        // A full buffer grows before the next read, since only a read of 0 proves the end. With
        // 100 bytes expected and read, it grows to 65636, reads 0 and shrinks back to 100.
        if (done == bytes.size()) bytes.resize(done + 65536);
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    return true;
}

}  // namespace

std::vector<uint8_t> MappedFile::copy() const {
    const std::span<const uint8_t> from = bytes();
    std::vector<uint8_t> to;
    to.reserve(from.size());
    // reserve has allocated without writing, so the advice still precedes the first touch, which
    // assign makes.
    advise_huge_pages(to.data(), from.size());
    to.assign(from.begin(), from.end());
    return to;
}

void MappedFile::reset() {
    if (view_ != nullptr) ::munmap(view_, size_);
    view_ = nullptr;
    size_ = 0;
    read_ = {};
}

bool MappedFile::open(const std::string& host_path) {
    reset();
    const int fd = ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st;
    const bool stated = ::fstat(fd, &st) == 0;
    if (!stated || !S_ISREG(st.st_mode)) {
        const int error = stated ? EINVAL : errno;
        ::close(fd);
        errno = error;
        return false;
    }
    // A size beyond size_t becomes 0, which skips the mapping; so does an empty file, as mmap
    // refuses a length of 0.
    const size_t size = static_cast<uint64_t>(st.st_size) <= std::numeric_limits<size_t>::max()
                            ? static_cast<size_t>(st.st_size)
                            : 0;
    if (size > 0) {
        void* view = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (view != MAP_FAILED) {
            ::close(fd);  // the mapping keeps the file
            view_ = view;
            size_ = size;
            return true;
        }
    }
    const bool read = read_to_end(fd, size, read_);
    const int error = errno;
    ::close(fd);
    if (!read) {
        // Drops what was read before the error, so a failed open holds nothing.
        read_ = {};
        errno = error;
    }
    return read;
}

}  // namespace varnex
