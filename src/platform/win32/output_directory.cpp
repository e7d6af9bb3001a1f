// Windows: the directory is named by its text (the system matches names
// without regard to case, so no listing is kept), and each file by the
// directory's text and its name, made UTF-16 at each call. A temporary
// file's "name" is its whole path, which the directory's other calls take
// back. A read-only old file is deleted as on POSIX, where only the
// directory's permissions count: its attribute is cleared first.
#include "platform/output_directory.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>

#include "platform/signals.h"
#include "platform/temporary_names.h"
#include "platform/win32/wide.h"

namespace varnex {
namespace {

}  // namespace

PendingFile::~PendingFile() {
    if (fd >= 0) ::_close(fd);
}

// The directory is reached by its text, as every file in it; the names'
// character set makes them UTF-16.
struct OutputDirectory::Host {
    TextMode text = TextMode::bytes;
};

// Windows has no unnamed files: every temporary file has its name.
OutputDirectory::OutputDirectory(std::string_view dos_dir, FreeSpaceQuery query, TextMode text, TemporaryFiles)
    : query_(query), host_(std::make_unique<Host>(Host{text})) {
    // The text is empty or ends in a separator or the drive's colon: a name
    // joins it as it is.
    host_dir_ = std::string(dos_dir);
    // Without its trailing separators, so that a file of that name reads
    // as no directory rather than as a missing path. Stripped in UTF-16,
    // where a 0x5C second byte is inside its character.
    std::wstring dir = win32::widen(host_dir_.empty() ? "." : host_dir_, text);
    while (dir.size() > 1 && (dir.back() == L'\\' || dir.back() == L'/') && dir[dir.size() - 2] != L':')
        dir.pop_back();
    const DWORD a = ::GetFileAttributesW(dir.c_str());
    if (a == INVALID_FILE_ATTRIBUTES) {
        win32::fail_from_last_error();
        open_errno_ = errno;
    } else if ((a & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        open_errno_ = ENOTDIR;
    }
}

OutputDirectory::~OutputDirectory() = default;

int OutputDirectory::remove(std::string_view name) {
    if (open_errno_ != 0) {
        errno = open_errno_;
        return -1;
    }
    const std::wstring path = win32::widen(host_dir_ + std::string(name), host_->text);
    const DWORD a = ::GetFileAttributesW(path.c_str());
    if (a == INVALID_FILE_ATTRIBUTES) return win32::fail_from_last_error();
    if (::DeleteFileW(path.c_str())) return 0;
    if (::GetLastError() != ERROR_ACCESS_DENIED || (a & FILE_ATTRIBUTE_READONLY) == 0 ||
        (a & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return win32::fail_from_last_error();
    if (!::SetFileAttributesW(path.c_str(), a & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY)))
        return win32::fail_from_last_error();
    if (::DeleteFileW(path.c_str())) return 0;
    const DWORD error = ::GetLastError();
    ::SetFileAttributesW(path.c_str(), a);
    errno = win32::errno_from_error(error);
    return -1;
}

int64_t OutputDirectory::free_space() const {
    const std::string dir = nearest_existing_dir(host_dir_);
    return query_ != nullptr ? query_(dir) : statvfs_free_space(dir);
}

int OutputDirectory::create_temporary(PendingFile& file) {
    if (open_errno_ != 0) {
        errno = open_errno_;
        return -1;
    }
    install_cleanup_handlers();
    // Guarded by its whole path: the handler has no directory descriptor.
    return under_temporary_name(-1, host_dir_, file.temp_name, [&](const char* temp) {
        file.fd = ::_wopen(win32::widen(temp, host_->text).c_str(),
                           _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
        return file.fd >= 0 ? 0 : -1;
    });
}

bool OutputDirectory::makes_unnamed_files() const { return false; }

int OutputDirectory::create_unnamed(PendingFile&) const {
    errno = ENOSYS;
    return -1;
}

int OutputDirectory::commit(PendingFile& file, std::string_view name, Naming naming) {
    const std::wstring temp = win32::widen(file.temp_name, host_->text);
    const std::wstring final_path = win32::widen(host_dir_ + std::string(name), host_->text);
    int r = file.fd < 0 || ::_close(file.fd) == 0 ? 0 : -1;
    file.fd = -1;
    const DWORD flags = naming == Naming::replace ? MOVEFILE_REPLACE_EXISTING : 0;
    if (r == 0 && !::MoveFileExW(temp.c_str(), final_path.c_str(), flags))
        r = win32::fail_from_last_error();
    if (r != 0) {
        const int saved = errno;
        ::DeleteFileW(temp.c_str());
        errno = saved;
    }
    release_temporary(file.temp_name.c_str());
    file.temp_name.clear();
    return r;
}

long OutputDirectory::write_to(int fd, const uint8_t* bytes, size_t size) {
    return ::_write(fd, bytes, static_cast<unsigned>(size));
}

int OutputDirectory::close_named(PendingFile& file) {
    if (file.fd < 0) return 0;
    const int r = ::_close(file.fd) == 0 ? 0 : -1;
    file.fd = -1;
    if (r != 0) discard(file);
    return r;
}

void OutputDirectory::discard(PendingFile& file) {
    const int saved = errno;
    if (file.fd >= 0) ::_close(file.fd);
    file.fd = -1;
    ::DeleteFileW(win32::widen(file.temp_name, host_->text).c_str());
    release_temporary(file.temp_name.c_str());
    file.temp_name.clear();
    errno = saved;
}

int OutputDirectory::sync(const PendingFile& file) { return ::_commit(file.fd); }

// A directory cannot be locked on Windows: names are given unheld.
void OutputDirectory::lock_names() {}
void OutputDirectory::unlock_names() {}

void OutputDirectory::start_writeback(const PendingFile&, size_t, size_t) {}

int OutputDirectory::check_replaceable(std::string_view name) const {
    if (open_errno_ != 0) {
        errno = open_errno_;
        return -1;
    }
    const DWORD a = ::GetFileAttributesW(win32::widen(host_dir_ + std::string(name), host_->text).c_str());
    if (a == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return 0;
        errno = win32::errno_from_error(error);
        return -1;
    }
    if ((a & FILE_ATTRIBUTE_DIRECTORY) == 0) return 0;
    errno = EISDIR;
    return -1;
}

}  // namespace varnex
