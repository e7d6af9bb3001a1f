// Whole files read and compared through the host's descriptors, the same
// on every host.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/file_descriptors.h"
#include "platform/huge_pages.h"
#include "platform/file_system.h"

namespace varnex {

bool file_holds(const std::string& host_path, std::span<const uint8_t> bytes) {
    const int fd = open_to_read(host_path);
    if (fd < 0) return false;
    DescriptorKind kind;
    uint64_t size = 0;
    bool same = descriptor_status(fd, kind, size) && kind == DescriptorKind::regular && size == bytes.size();
    // In pieces that stay in the cache, compared as they come.
    // Each read asks for one byte more than is left, so that the read that
    // reaches the end also shows whether anything follows: a regular file
    // gives less than asked only at its end.
    static thread_local uint8_t piece[(1 << 16) + 1];
    size_t done = 0;
    while (same) {
        const size_t left = bytes.size() - done;
        const long n = read_descriptor(fd, piece, std::min(sizeof piece, left + 1));
        if (n <= 0) {
            same = n == 0 && left == 0;
            break;
        }
        const size_t got = static_cast<size_t>(n);
        same = got <= left && std::memcmp(piece, bytes.data() + done, got) == 0;
        done += got;
        if (same && got < std::min(sizeof piece, left + 1)) {
            same = done == bytes.size();
            break;
        }
    }
    close_descriptor(fd);
    return same;
}

WholeFile read_whole_file(const std::string& host_path, size_t limit, std::vector<uint8_t>& bytes,
                          const ArrivingBytes& arrived) {
    bytes.clear();
    const int fd = open_to_read(host_path);
    if (fd < 0) return WholeFile::failed;
    DescriptorKind kind;
    uint64_t size = 0;
    WholeFile outcome = WholeFile::read;
    if (!descriptor_status(fd, kind, size)) {
        outcome = WholeFile::failed;
    } else if (kind != DescriptorKind::regular) {
        errno = kind == DescriptorKind::directory ? EISDIR : ESPIPE;
        outcome = WholeFile::failed;
    } else if (size > limit) {
        outcome = WholeFile::too_large;
    } else {
        // One byte more than it had, to see it grow past the limit.
        const size_t expected = static_cast<size_t>(size);
        const size_t room = std::min(expected + 1, limit + 1);
        // On small pages the faults of a 16 MiB buffer cost more than its reading.
        bytes.reserve(room);
        advise_huge_pages(bytes.data(), bytes.capacity());
        // Whole in one read, or in pieces for a reader that uses them as
        // they come. The buffer grows (within its room, so it never moves)
        // by the piece about to be read: the first piece is on its way
        // before the rest of the buffer is touched.
        const size_t piece = arrived ? size_t{2} << 20 : room;
        size_t done = 0;
        while (done < room) {
            bytes.resize(std::min(room, done + piece));
            const long n = read_descriptor(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0) {
                outcome = WholeFile::failed;
                break;
            }
            if (n == 0) break;
            done += static_cast<size_t>(n);
            if (arrived) arrived(bytes.data(), std::min(done, expected));
        }
        bytes.resize(done);
        if (outcome == WholeFile::read && done > limit) outcome = WholeFile::too_large;
        if (outcome == WholeFile::read && done < expected) outcome = WholeFile::cut_short;
    }
    const int error = errno;
    close_descriptor(fd);
    if (outcome != WholeFile::read) bytes.clear();
    errno = error;
    return outcome;
}

}  // namespace varnex
