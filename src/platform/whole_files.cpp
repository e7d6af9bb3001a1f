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
    static thread_local uint8_t piece[1 << 16];
    size_t done = 0;
    while (same && done < bytes.size()) {
        const long n = read_descriptor(fd, piece, std::min(sizeof piece, bytes.size() - done));
        same = n > 0 && std::memcmp(piece, bytes.data() + done, static_cast<size_t>(n)) == 0;
        if (n > 0) done += static_cast<size_t>(n);
    }
    // Nothing after the bytes.
    uint8_t extra;
    same = same && read_descriptor(fd, &extra, 1) == 0;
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
        // On small pages the faults of a 16 MiB buffer cost more than its reading.
        bytes.reserve(std::min(expected + 1, limit + 1));
        advise_huge_pages(bytes.data(), bytes.capacity());
        bytes.resize(bytes.capacity());
        // Whole in one read, or in pieces for a reader that uses them as
        // they come.
        const size_t piece = arrived ? size_t{2} << 20 : bytes.size();
        size_t done = 0;
        while (done < bytes.size()) {
            const long n = read_descriptor(fd, bytes.data() + done, std::min(piece, bytes.size() - done));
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
