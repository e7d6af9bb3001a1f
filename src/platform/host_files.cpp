/*
 * Lists a directory with its entries classified, identifies directories by device and inode, and
 * compares or loads whole files through POSIX calls. list_directory examines each entry relative
 * to the open directory and hands symbolic links to classify_link, which needs that directory's
 * identity to tell whether a target lies directly in it. The functions that read contents open
 * without blocking and test the type on the descriptor, so the file tested is the file read.
 */
#include "platform/host_files.h"
#include "platform/huge_pages.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/heap.h"

namespace varnex {
namespace {

FileIdentity identity_of(const struct stat& st) { return FileIdentity{st.st_dev, st.st_ino}; }

// A link is followed only to a regular file whose directory is dir_id:
// the files of a directory never reach out of it.
void classify_link(const std::string& host_dir, ListedFile& f, const FileIdentity& dir_id) {
    struct stat target;
    if (::stat((host_dir + "/" + f.name).c_str(), &target) != 0) {
        f.type = ListedType::dangling_link;
        return;
    }
    // Set before the remaining checks, so that each early return below leaves the link as outside.
    f.type = ListedType::link_outside;
    char* real = ::realpath((host_dir + "/" + f.name).c_str(), nullptr);
    if (real == nullptr) return;
    std::string path = real;
    std::free(real);
    // realpath has resolved the links, so the text before the last '/' names the directory that
    // really holds the target. For a link in /a, the target /a/y has the parent /a and is inside;
    // /a/b/y has the parent /a/b and is outside.
    const size_t slash = path.rfind('/');
    struct stat parent;
    if (!S_ISREG(target.st_mode) || slash == std::string::npos ||
        ::stat(slash == 0 ? "/" : path.substr(0, slash).c_str(), &parent) != 0 || !(identity_of(parent) == dir_id))
        return;
    f.type = ListedType::link_inside;
    f.size = static_cast<int64_t>(target.st_size);
    f.identity = identity_of(target);
    // The path is the resolved target's, while f.name stays the link's own.
    f.path = path;
}

}  // namespace

bool list_directory(const std::string& host_dir, std::vector<ListedFile>& files) {
    files.clear();
    const std::string dir = host_dir.empty() ? "." : host_dir;
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat dir_st;
    // Once fdopendir succeeds the stream owns fd: closedir closes it, and until then fd still
    // serves fstatat. When either call fails, fd has to be closed by hand.
    DIR* d = ::fstat(fd, &dir_st) == 0 ? ::fdopendir(fd) : nullptr;
    if (d == nullptr) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        ListedFile f;
        f.name = name;
        struct stat st;
        // The type from readdir is not given on every file system.
        if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISREG(st.st_mode)) {
            f.type = ListedType::regular;
            f.size = static_cast<int64_t>(st.st_size);
            f.identity = identity_of(st);
            f.path = dir + "/" + name;
        } else if (S_ISDIR(st.st_mode)) {
            f.type = ListedType::directory;
        } else if (S_ISLNK(st.st_mode)) {
            classify_link(dir, f, identity_of(dir_st));
        }
        files.push_back(std::move(f));
    }
    ::closedir(d);
    std::sort(files.begin(), files.end(), [](const ListedFile& a, const ListedFile& b) { return a.name < b.name; });
    return true;
}

bool file_identity(const std::string& host_path, FileIdentity& identity) {
    struct stat st;
    if (::stat(host_path.empty() ? "." : host_path.c_str(), &st) != 0) return false;
    identity = identity_of(st);
    return true;
}

// Climbs from host_dir through ".." and compares identities instead of path texts, so links and
// other spellings make no difference. host_dir itself is compared first: a directory is within
// itself.
bool directory_within(const std::string& host_dir, const FileIdentity& dir, bool& within) {
    int fd = ::open(host_dir.empty() ? "." : host_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    within = false;
    for (int depth = 0; depth < 4096; ++depth) {
        struct stat st;
        struct stat up_st;
        const int up = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // Both identities are taken before fd is closed, then up becomes the directory of the next
        // round. A failed openat leaves -1 in fd, which the check after the loop skips.
        const bool ok = ::fstat(fd, &st) == 0 && up >= 0 && ::fstat(up, &up_st) == 0;
        ::close(fd);
        fd = up;
        if (!ok) break;
        if (identity_of(st) == dir) {
            within = true;
            break;
        }
        if (identity_of(up_st) == identity_of(st)) break;  // the root
    }
    if (fd >= 0) ::close(fd);
    return true;
}

bool file_holds(const std::string& host_path, std::span<const uint8_t> bytes) {
    const int fd = ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st;
    // The size decides first: a file of another length is refused without reading. For 100000
    // bytes the first read asks for 65536 and, if it is filled, the second for the remaining
    // 34464.
    bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) == bytes.size();
    // In pieces that stay in the cache, compared as they come.
    static thread_local uint8_t piece[1 << 16];
    size_t done = 0;
    while (same && done < bytes.size()) {
        const ssize_t n = ::read(fd, piece, std::min(sizeof piece, bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        // An end of file or a read error before the last byte counts as a difference and ends the
        // loop.
        same = n > 0 && std::memcmp(piece, bytes.data() + done, static_cast<size_t>(n)) == 0;
        if (n > 0) done += static_cast<size_t>(n);
    }
    // Nothing after the bytes.
    uint8_t extra;
    same = same && ::read(fd, &extra, 1) == 0;
    ::close(fd);
    return same;
}

bool make_directory(const std::string& host_path) { return ::mkdir(host_path.c_str(), 0777) == 0; }

bool remove_empty_directory(const std::string& host_path) { return ::rmdir(host_path.c_str()) == 0; }

WholeFile read_whole_file(const std::string& host_path, size_t limit, std::vector<uint8_t>& bytes) {
    bytes.clear();
    const int fd = ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return WholeFile::failed;
    struct stat st;
    WholeFile outcome = WholeFile::read;
    if (::fstat(fd, &st) != 0) {
        outcome = WholeFile::failed;
    } else if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : ESPIPE;
        outcome = WholeFile::failed;
    } else if (static_cast<uint64_t>(st.st_size) > limit) {
        outcome = WholeFile::too_large;
    } else {
        // One byte more than it had, to see it grow past the limit.
        const size_t expected = static_cast<size_t>(st.st_size);
        // On small pages the faults of a 16 MiB buffer cost more than its reading.
        bytes.reserve(std::min(expected + 1, limit + 1));
        // The advice belongs between reserve and resize, because resize fills the buffer with
        // zeros and so touches its pages. Growing to the capacity allocates nothing new, so the
        // advised block stays the one in use.
        advise_huge_pages(bytes.data(), bytes.capacity());
        bytes.resize(bytes.capacity());
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                outcome = WholeFile::failed;
                break;
            }
            if (n == 0) break;
            done += static_cast<size_t>(n);
        }
        bytes.resize(done);
        // With a limit of 10 and a file of 10 bytes at fstat, the buffer holds at least 11, so an
        // 11th byte shows the growth. Ending below the expected size means the file shrank
        // meanwhile.
        if (outcome == WholeFile::read && done > limit) outcome = WholeFile::too_large;
        if (outcome == WholeFile::read && done < expected) outcome = WholeFile::cut_short;
    }
    const int error = errno;
    ::close(fd);
    if (outcome != WholeFile::read) bytes.clear();
    errno = error;
    return outcome;
}

}  // namespace varnex
