#include "platform/output_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "platform/host_path.h"
#include "platform/signals.h"

namespace varnex {
namespace {

constexpr std::string_view kTempPrefix = ".varnex-";

bool same_time(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// 28 ASCII bytes in all: longer than any output name of ASCII bytes (a
// data-file name and extension take at most 25), so a temporary name is
// never an entry's.
std::string random_part() {
    static std::mt19937_64 generator{std::random_device{}()};
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string out(20, 'x');
    for (char& c : out) c = kAlphabet[generator() % (sizeof kAlphabet - 1)];
    return out;
}

bool is_temporary(std::string_view name) { return name.substr(0, kTempPrefix.size()) == kTempPrefix; }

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

// Makes something under a fresh temporary name, one not taken, each name
// guarded against a fatal signal before it may exist. make(name) gives 0,
// or -1 with errno (EEXIST: try another name). 0 with the name still
// guarded, or -1 with errno and nothing guarded.
template <class Make>
int under_temporary_name(int dir_fd, std::string& name, Make make) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = std::string(kTempPrefix) + random_part();
        guard_temporary(dir_fd, name.c_str());
        if (make(name.c_str()) == 0) return 0;
        release_temporary(name.c_str());
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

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

// Gives an unnamed file its final name. 0, or -1 with errno.
int link_unnamed(int dir_fd, PendingFile& file, const std::string& final_name, bool& by_descriptor) {
    if (link_descriptor(file.fd, dir_fd, final_name.c_str(), by_descriptor) == 0) return 0;
    if (errno != EEXIST) return -1;
    // Something took the name since the old file was deleted (a link,
    // perhaps): a temporary name, then a rename, replaces it unfollowed.
    if (under_temporary_name(dir_fd, file.temp_name, [&](const char* temp) {
            return link_descriptor(file.fd, dir_fd, temp, by_descriptor);
        }) != 0)
        return -1;
    return rename_over(dir_fd, file.temp_name, final_name);
}

}  // namespace

PendingFile::~PendingFile() {
    if (fd >= 0) ::close(fd);
}

OutputDirectory::OutputDirectory(std::string_view dos_dir, FreeSpaceQuery query, bool shift_jis,
                                 TemporaryFiles temporaries)
    : query_(query), names_(shift_jis ? TextMode::bytes : TextMode::utf8) {
    unnamed_ = temporaries == TemporaryFiles::unnamed_where_possible && ::access("/proc/self/fd", X_OK) == 0;
    host_dir_ = host_path(dos_dir, shift_jis);
    // The DOS text ends in a separator: the mapping leaves a '/' at the end.
    while (host_dir_.size() > 1 && host_dir_.back() == '/') host_dir_.pop_back();
    const char* path = host_dir_.empty() ? "." : host_dir_.c_str();
    fd_ = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A directory that may be written but not read still takes files; only
    // its names cannot be listed.
    if (fd_ < 0 && errno == EACCES) fd_ = ::open(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) open_errno_ = errno;
}

OutputDirectory::~OutputDirectory() {
    if (fd_ >= 0) ::close(fd_);
}

// Whether the names kept still are the directory's: nothing but this run
// changed it since they were read. Read afresh when not.
bool OutputDirectory::listing_current() {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return false;
    if (listed_ && same_time(st.st_mtim, mtime_)) return true;
    const int list_fd = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (list_fd < 0) return false;
    DIR* d = ::fdopendir(list_fd);
    if (d == nullptr) {
        ::close(list_fd);
        return false;
    }
    names_.clear();
    while (const dirent* e = ::readdir(d))
        if (!is_temporary(e->d_name)) names_.add(e->d_name);
    ::closedir(d);
    mtime_ = st.st_mtim;
    listed_ = true;
    return true;
}

void OutputDirectory::note_own_change() {
    struct stat st;
    if (::fstat(fd_, &st) == 0)
        mtime_ = st.st_mtim;
    else
        listed_ = false;
}

int OutputDirectory::remove(std::string_view name) {
    if (fd_ < 0) {
        errno = open_errno_;
        return -1;
    }
    // Taken before the change, so that the change itself does not make the
    // names look stale.
    bool current = listed_ && listing_current();
    // Current names tell which spelling stands (the exact one first)
    // without a lookup of the name: a fresh directory's names cost no
    // failed lookup each.
    bool exact = current && names_.contains(name);
    std::string spelling(name);
    if (!current) {
        struct stat st;
        if (::fstatat(fd_, spelling.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            exact = true;
        else if (errno != ENOENT)
            return -1;
        else
            current = listing_current();
    }
    if (!exact) {
        std::optional<std::string> variant;
        if (current) variant = names_.find(name);
        if (!variant) {
            errno = ENOENT;
            return -1;
        }
        spelling = *variant;
    }
    if (::unlinkat(fd_, spelling.c_str(), 0) != 0) return -1;
    if (current) {
        names_.remove(spelling);
        note_own_change();
    }
    return 0;
}

int64_t OutputDirectory::free_space() const {
    if (query_ != nullptr) return query_(nearest_existing_dir(host_dir_));
    if (fd_ < 0) return statvfs_free_space(nearest_existing_dir(host_dir_));
    struct statvfs sv;
    if (::fstatvfs(fd_, &sv) != 0) return -1;
    return static_cast<int64_t>(static_cast<uint64_t>(sv.f_bavail) * static_cast<uint64_t>(sv.f_frsize));
}

int OutputDirectory::create_temporary(PendingFile& file) {
    if (fd_ < 0) {
        errno = open_errno_;
        return -1;
    }
    install_cleanup_handlers();
    // A file without a name needs no removal by a signal, and a renaming
    // costs more than a link.
    if (unnamed_) {
        const int fd = ::openat(fd_, ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666);
        if (fd >= 0) {
            file.fd = fd;
            file.temp_name.clear();
            return 0;
        }
        if (!unnamed_unsupported(errno)) return -1;
        unnamed_ = false;
    }
    // The names were checked by the deletion just before; a change by
    // someone else in between is seen at the next deletion's check.
    // Guarded before it exists: a signal between the creation and the
    // guard would leave it behind.
    const int r = under_temporary_name(fd_, file.temp_name, [&](const char* temp) {
        file.fd = ::openat(fd_, temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        return file.fd >= 0 ? 0 : -1;
    });
    if (r == 0 && listed_) note_own_change();
    return r;
}

int OutputDirectory::commit(PendingFile& file, std::string_view name) {
    const bool current = listed_;
    const std::string final_name(name);
    int r = 0;
    if (file.temp_name.empty()) {
        // The file must be open to be linked; a failure that only its
        // closing reports takes the name away again.
        r = link_unnamed(fd_, file, final_name, link_by_descriptor_);
        const int link_error = errno;
        const bool closed = close_descriptor(file.fd) == 0;
        file.fd = -1;
        if (r != 0) {
            errno = link_error;
        } else if (!closed) {
            const int close_error = errno;
            ::unlinkat(fd_, final_name.c_str(), 0);
            errno = close_error;
            r = -1;
        }
    } else if (file.fd >= 0 && close_descriptor(file.fd) != 0) {
        file.fd = -1;
        discard(file);
        r = -1;
    } else {
        file.fd = -1;
        r = rename_over(fd_, file.temp_name, final_name);
    }
    file.temp_name.clear();
    if (r != 0) return -1;
    if (current) {
        names_.add(final_name);
        note_own_change();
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
        const bool current = listed_ && listing_current();
        if (::unlinkat(fd_, file.temp_name.c_str(), 0) == 0 && current) note_own_change();
        release_temporary(file.temp_name.c_str());
        file.temp_name.clear();
    }
    errno = saved;
}

int OutputDirectory::sync(const PendingFile& file) { return ::fsync(file.fd); }

void OutputDirectory::start_writeback([[maybe_unused]] const PendingFile& file, [[maybe_unused]] size_t offset,
                                      [[maybe_unused]] size_t size) {
#if defined(__linux__)
    ::sync_file_range(file.fd, static_cast<off_t>(offset), static_cast<off_t>(size), SYNC_FILE_RANGE_WRITE);
#endif
}

int OutputDirectory::check_replaceable(std::string_view name) const {
    if (fd_ < 0) {
        errno = open_errno_;
        return -1;
    }
    struct stat st;
    if (::fstatat(fd_, std::string(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? 0 : -1;
    if (!S_ISDIR(st.st_mode)) return 0;
    errno = EISDIR;
    return -1;
}

}  // namespace varnex
