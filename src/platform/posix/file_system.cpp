/*
 * Lists directories, tells files apart by device and inode, and reads through plain descriptors.
 * list_directory takes each entry's status through the directory's open descriptor and hands links
 * to classify_link, which compares the directory of the link's target with the listed one;
 * directory_within uses the same identities to climb towards the root. A descriptor from
 * open_to_read belongs to the caller until close_descriptor.
 */
#include "platform/file_system.h"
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
#include "platform/file_descriptors.h"

namespace varnex {
namespace {

FileIdentity identity_of(const struct stat& st) {
    return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

// A link is followed only to a regular file whose directory is dir_id:
// the files of a directory never reach out of it.
void classify_link(const std::string& host_dir, ListedFile& f, const FileIdentity& dir_id) {
    struct stat target;
    // stat follows the whole chain of links, so a loop of links fails here too and counts as
    // dangling.
    if (::stat((host_dir + "/" + f.name).c_str(), &target) != 0) {
        f.type = ListedType::dangling_link;
        return;
    }
    // Set ahead of the checks, so that each early return below leaves the link marked as outside,
    // with no size, identity or path filled in.
    f.type = ListedType::link_outside;
    char* real = ::realpath((host_dir + "/" + f.name).c_str(), nullptr);
    if (real == nullptr) return;
    std::string path = real;
    std::free(real);
    const size_t slash = path.rfind('/');
    struct stat parent;
    // Directories are compared by identity, not by text, since host_dir may be relative or itself
    // lead through a link. For a target "/a.txt" the slash is at 0 and the text before it is
    // empty, so "/" is asked for instead.
    if (!S_ISREG(target.st_mode) || slash == std::string::npos ||
        ::stat(slash == 0 ? "/" : path.substr(0, slash).c_str(), &parent) != 0 || !(identity_of(parent) == dir_id))
        return;
    f.type = ListedType::link_inside;
    f.size = static_cast<int64_t>(target.st_size);
    f.identity = identity_of(target);
    f.path = path;
}

}  // namespace

bool list_directory(const std::string& host_dir, std::vector<ListedFile>& files) {
    files.clear();
    const std::string dir = host_dir.empty() ? "." : host_dir;
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat dir_st;
    // On success the stream owns fd: closedir closes it, and until then fstatat can still use it.
    DIR* d = ::fstat(fd, &dir_st) == 0 ? ::fdopendir(fd) : nullptr;
    if (d == nullptr) {
        // close may overwrite errno, and the caller should see why the opening failed.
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
        // An entry of another kind, such as a FIFO, is listed too, with the type that a new
        // ListedFile has.
        files.push_back(std::move(f));
    }
    ::closedir(d);
    // readdir promises no order; sorting by the bytes of the names makes the list repeatable.
    std::sort(files.begin(), files.end(), [](const ListedFile& a, const ListedFile& b) { return a.name < b.name; });
    return true;
}

bool file_identity(const std::string& host_path, FileIdentity& identity) {
    struct stat st;
    if (::stat(host_path.empty() ? "." : host_path.c_str(), &st) != 0) return false;
    identity = identity_of(st);
    return true;
}

// Climbs from host_dir by "..", comparing each directory with dir, host_dir itself first: from
// /a/b/c with dir /a, the third comparison matches. Open descriptors are used instead of text, so
// links in host_dir's spelling do not mislead the climb.
bool directory_within(const std::string& host_dir, const FileIdentity& dir, bool& within) {
    int fd = ::open(host_dir.empty() ? "." : host_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    within = false;
    for (int depth = 0; depth < 4096; ++depth) {
        struct stat st;
        struct stat up_st;
        const int up = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool ok = ::fstat(fd, &st) == 0 && up >= 0 && ::fstat(up, &up_st) == 0;
        ::close(fd);
        // Moved up before ok is tested, so that the close after the loop finds the one descriptor
        // still open, or -1.
        fd = up;
        if (!ok) break;
        if (identity_of(st) == dir) {
            within = true;
            break;
        }
        // The root's ".." is the root itself, so equal identities mean that nothing is left above.
        if (identity_of(up_st) == identity_of(st)) break;  // the root
    }
    if (fd >= 0) ::close(fd);
    return true;
}

bool make_directory(const std::string& host_path) { return ::mkdir(host_path.c_str(), 0777) == 0; }

bool remove_empty_directory(const std::string& host_path) { return ::rmdir(host_path.c_str()) == 0; }

// Without O_NONBLOCK, opening a FIFO would wait for a writer.
int open_to_read(const std::string& host_path) { return ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); }

bool descriptor_status(int fd, DescriptorKind& kind, uint64_t& size) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return false;
    kind = S_ISREG(st.st_mode) ? DescriptorKind::regular
           : S_ISDIR(st.st_mode) ? DescriptorKind::directory
                                 : DescriptorKind::other;
    size = static_cast<uint64_t>(st.st_size);
    return true;
}

long read_descriptor(int fd, uint8_t* dst, size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd, dst, size);
        // A signal that came before any byte was read is no error, so the read is repeated. Fewer
        // bytes than size may still be returned, and 0 at the end.
        if (n < 0 && errno == EINTR) continue;
        return static_cast<long>(n);
    }
}

void close_descriptor(int fd) { ::close(fd); }

}  // namespace varnex
