#include "platform/output_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/folded_names.h"
#include "platform/host_path.h"
#include "platform/signals.h"
#include "platform/temporary_names.h"

namespace varnex {
namespace {

bool same_time(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Names an unnamed file. The descriptor itself is linked where the kernel
// allows it to the file's opener; elsewhere (ENOENT) through its entry in
// /proc, which the directory checked for when it was opened.
int link_descriptor(int fd, int dir_fd, const char* name, bool& by_descriptor) {
    if (by_descriptor) {
        if (::linkat(fd, "", dir_fd, name, AT_EMPTY_PATH) == 0) return 0;
        if (errno != ENOENT) return -1;
        by_descriptor = false;
    }
    char path[32];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    return ::linkat(AT_FDCWD, path, dir_fd, name, AT_SYMLINK_FOLLOW);
}

int close_descriptor(int fd) {
    if (::close(fd) == 0 || errno == EINTR) return 0;
    return -1;
}

// Kernels and file systems without unnamed files refuse them with one of
// these; any other error is the directory's own and is reported.
bool unnamed_unsupported(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

// Gives the file under the temporary name the final name; the temporary
// name is gone and unguarded either way. 0, or -1 with errno.
int rename_over(int dir_fd, const std::string& temp_name, const std::string& final_name) {
    const int r = ::renameat(dir_fd, temp_name.c_str(), dir_fd, final_name.c_str());
    const int saved = errno;
    if (r != 0) ::unlinkat(dir_fd, temp_name.c_str(), 0);
    release_temporary(temp_name.c_str());
    errno = saved;
    return r;
}

// Gives the file under the temporary name the final name when nothing
// holds it. Temporary names serve the file systems without unnamed files,
// and some of those have no links either (FAT): a rename that never
// replaces where the kernel and the file system have one, else a link
// (which fails on a name taken), else a look just before the rename.
int rename_new(int dir_fd, const std::string& temp_name, const std::string& final_name) {
    const char* temp = temp_name.c_str();
    const char* name = final_name.c_str();
    int r = ::renameat2(dir_fd, temp, dir_fd, name, RENAME_NOREPLACE);
    if (r != 0 && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
        r = ::linkat(dir_fd, temp, dir_fd, name, 0);
        if (r == 0) {
            ::unlinkat(dir_fd, temp, 0);
        } else if (errno == EPERM || errno == EOPNOTSUPP) {
            struct stat st;
            if (::fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                errno = EEXIST;
            else if (errno == ENOENT)
                r = ::renameat(dir_fd, temp, dir_fd, name);
        }
    }
    const int saved = errno;
    if (r != 0) ::unlinkat(dir_fd, temp, 0);
    release_temporary(temp);
    errno = saved;
    return r;
}

// Gives an unnamed file its final name. 0, or -1 with errno.
int link_unnamed(int dir_fd, PendingFile& file, const std::string& final_name, bool& by_descriptor) {
    if (link_descriptor(file.fd, dir_fd, final_name.c_str(), by_descriptor) == 0) return 0;
    if (errno != EEXIST) return -1;
    // Something took the name since the old file was deleted (a link,
    // perhaps): a temporary name, then a rename, replaces it unfollowed.
    if (under_temporary_name(dir_fd, "", file.temp_name, [&](const char* temp) {
            return link_descriptor(file.fd, dir_fd, temp, by_descriptor);
        }) != 0)
        return -1;
    return rename_over(dir_fd, file.temp_name, final_name);
}

}  // namespace

PendingFile::~PendingFile() {
    if (fd >= 0) ::close(fd);
}

// The directory's descriptor, and its names as last listed: the listing
// stands while the directory's modification time is the one it was read at
// (or that this run's own change gave it).
struct OutputDirectory::Host {
    explicit Host(TextMode text) : names(text) {}
    ~Host() {
        if (fd >= 0) ::close(fd);
    }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Whether the names kept still are the directory's: nothing but this run
    // changed it since they were read. Read afresh when not.
    bool listing_current();
    void note_own_change();

    int fd = -1;
    bool listed = false;
    struct timespec mtime = {};
    FoldedNameSet names;
    bool unnamed = false;  // unnamed temporary files still to be tried
    bool made_unnamed = false;  // the last temporary file made had no name
    bool link_by_descriptor = true;  // the kernel names an unnamed file by its descriptor
};

OutputDirectory::OutputDirectory(std::string_view dos_dir, FreeSpaceQuery query, TextMode text,
                                 TemporaryFiles temporaries)
    : query_(query), host_(std::make_unique<Host>(text)) {
    host_->unnamed = temporaries == TemporaryFiles::unnamed_where_possible && ::access("/proc/self/fd", X_OK) == 0;
    host_dir_ = host_path(dos_dir, text);
    // The DOS text ends in a separator: the mapping leaves a '/' at the end.
    while (host_dir_.size() > 1 && host_dir_.back() == '/') host_dir_.pop_back();
    const char* path = host_dir_.empty() ? "." : host_dir_.c_str();
    host_->fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A directory that may be written but not read still takes files; only
    // its names cannot be listed.
    if (host_->fd < 0 && errno == EACCES) host_->fd = ::open(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (host_->fd < 0) open_errno_ = errno;
}

OutputDirectory::~OutputDirectory() = default;

bool OutputDirectory::Host::listing_current() {
    struct stat st;
    if (::fstat(fd, &st) != 0) return false;
    if (listed && same_time(st.st_mtim, mtime)) return true;
    const int list_fd = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (list_fd < 0) return false;
    DIR* d = ::fdopendir(list_fd);
    if (d == nullptr) {
        ::close(list_fd);
        return false;
    }
    names.clear();
    while (const dirent* e = ::readdir(d))
        if (!is_temporary_name(e->d_name)) names.add(e->d_name);
    ::closedir(d);
    mtime = st.st_mtim;
    listed = true;
    return true;
}

void OutputDirectory::Host::note_own_change() {
    struct stat st;
    if (::fstat(fd, &st) == 0)
        mtime = st.st_mtim;
    else
        listed = false;
}

int OutputDirectory::remove(std::string_view name) {
    if (host_->fd < 0) {
        errno = open_errno_;
        return -1;
    }
    // Taken before the change, so that the change itself does not make the
    // names look stale.
    bool current = host_->listed && host_->listing_current();
    // Current names tell which spelling stands (the exact one first)
    // without a lookup of the name: a fresh directory's names cost no
    // failed lookup each.
    bool exact = current && host_->names.contains(name);
    std::string spelling(name);
    if (!current) {
        struct stat st;
        if (::fstatat(host_->fd, spelling.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            exact = true;
        else if (errno != ENOENT)
            return -1;
        else
            current = host_->listing_current();
    }
    if (!exact) {
        std::optional<std::string> variant;
        if (current) variant = host_->names.find(name);
        if (!variant) {
            errno = ENOENT;
            return -1;
        }
        spelling = *variant;
    }
    if (::unlinkat(host_->fd, spelling.c_str(), 0) != 0) return -1;
    // The directory's new time is taken once the file that replaces this
    // one is made or named, one look for both changes; when none comes
    // (a failure), the next look finds the time changed and reads the
    // names again.
    if (current) host_->names.remove(spelling);
    return 0;
}

int64_t OutputDirectory::free_space() const {
    if (query_ != nullptr) return query_(nearest_existing_dir(host_dir_));
    if (host_->fd < 0) return statvfs_free_space(nearest_existing_dir(host_dir_));
    struct statvfs sv;
    if (::fstatvfs(host_->fd, &sv) != 0) return -1;
    return static_cast<int64_t>(static_cast<uint64_t>(sv.f_bavail) * static_cast<uint64_t>(sv.f_frsize));
}

int OutputDirectory::create_temporary(PendingFile& file) {
    if (host_->fd < 0) {
        errno = open_errno_;
        return -1;
    }
    install_cleanup_handlers();
    // A file without a name needs no removal by a signal, and a renaming
    // costs more than a link.
    if (host_->unnamed) {
        const int fd = ::openat(host_->fd, ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666);
        if (fd >= 0) {
            file.fd = fd;
            file.temp_name.clear();
            host_->made_unnamed = true;
            return 0;
        }
        if (!unnamed_unsupported(errno)) return -1;
        host_->unnamed = false;
    }
    host_->made_unnamed = false;
    // The names were checked by the deletion just before; a change by
    // someone else in between is seen at the next deletion's check.
    // Guarded before it exists: a signal between the creation and the
    // guard would leave it behind.
    const int r = under_temporary_name(host_->fd, "", file.temp_name, [&](const char* temp) {
        file.fd = ::openat(host_->fd, temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        return file.fd >= 0 ? 0 : -1;
    });
    if (r == 0 && host_->listed) host_->note_own_change();
    return r;
}

bool OutputDirectory::makes_unnamed_files() const { return host_->fd >= 0 && host_->made_unnamed; }

int OutputDirectory::create_unnamed(PendingFile& file) const {
    if (!makes_unnamed_files()) {
        errno = EOPNOTSUPP;
        return -1;
    }
    const int fd = ::openat(host_->fd, ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    file.fd = fd;
    file.temp_name.clear();
    return 0;
}

int OutputDirectory::commit(PendingFile& file, std::string_view name, Naming naming) {
    const bool current = host_->listed;
    const std::string final_name(name);
    int r = 0;
    if (file.temp_name.empty()) {
        // The file must be open to be linked; a failure that only its
        // closing reports takes the name away again.
        r = naming == Naming::only_new
                ? link_descriptor(file.fd, host_->fd, final_name.c_str(), host_->link_by_descriptor)
                : link_unnamed(host_->fd, file, final_name, host_->link_by_descriptor);
        const int link_error = errno;
        const bool closed = close_descriptor(file.fd) == 0;
        file.fd = -1;
        if (r != 0) {
            errno = link_error;
        } else if (!closed) {
            const int close_error = errno;
            ::unlinkat(host_->fd, final_name.c_str(), 0);
            errno = close_error;
            r = -1;
        }
    } else if (file.fd >= 0 && close_descriptor(file.fd) != 0) {
        file.fd = -1;
        discard(file);
        r = -1;
    } else {
        file.fd = -1;
        r = naming == Naming::only_new ? rename_new(host_->fd, file.temp_name, final_name)
                                       : rename_over(host_->fd, file.temp_name, final_name);
    }
    file.temp_name.clear();
    if (r != 0) return -1;
    if (current) {
        host_->names.add(final_name);
        host_->note_own_change();
    }
    return 0;
}

long OutputDirectory::write_to(int fd, const uint8_t* bytes, size_t size) {
    for (;;) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        return static_cast<long>(n);
    }
}

int OutputDirectory::close_named(PendingFile& file) {
    if (file.temp_name.empty() || file.fd < 0) return 0;
    const int r = close_descriptor(file.fd);
    file.fd = -1;
    if (r != 0) discard(file);
    return r;
}

void OutputDirectory::discard(PendingFile& file) {
    const int saved = errno;
    if (file.fd >= 0) ::close(file.fd);
    file.fd = -1;
    if (!file.temp_name.empty()) {
        const bool current = host_->listed && host_->listing_current();
        if (::unlinkat(host_->fd, file.temp_name.c_str(), 0) == 0 && current) host_->note_own_change();
        release_temporary(file.temp_name.c_str());
        file.temp_name.clear();
    }
    errno = saved;
}

int OutputDirectory::sync(const PendingFile& file) { return ::fsync(file.fd); }

void OutputDirectory::lock_names() {
    if (host_->fd < 0) return;
    while (::flock(host_->fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

void OutputDirectory::unlock_names() {
    if (host_->fd >= 0) ::flock(host_->fd, LOCK_UN);
}

void OutputDirectory::start_writeback([[maybe_unused]] const PendingFile& file, [[maybe_unused]] size_t offset,
                                      [[maybe_unused]] size_t size) {
#if defined(__linux__)
    ::sync_file_range(file.fd, static_cast<off_t>(offset), static_cast<off_t>(size), SYNC_FILE_RANGE_WRITE);
#endif
}

int OutputDirectory::check_replaceable(std::string_view name) const {
    if (host_->fd < 0) {
        errno = open_errno_;
        return -1;
    }
    struct stat st;
    if (::fstatat(host_->fd, std::string(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? 0 : -1;
    if (!S_ISDIR(st.st_mode)) return 0;
    errno = EISDIR;
    return -1;
}

}  // namespace varnex
