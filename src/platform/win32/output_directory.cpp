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
#include <random>

#include "platform/signals.h"
#include "platform/win32/wide.h"

namespace varnex {
namespace {

constexpr std::string_view kTempPrefix = ".varnex-";

std::string random_part() {
    static std::mt19937_64 generator{std::random_device{}()};
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string out(20, 'x');
    for (char& c : out) c = kAlphabet[generator() % (sizeof kAlphabet - 1)];
    return out;
}

}  // namespace

PendingFile::~PendingFile() {
    if (fd >= 0) ::_close(fd);
}

// Windows has no unnamed files: every temporary file has its name.
OutputDirectory::OutputDirectory(std::string_view dos_dir, FreeSpaceQuery query, bool shift_jis, TemporaryFiles)
    : query_(query), names_(shift_jis ? TextMode::bytes : TextMode::utf8), shift_jis_(shift_jis) {
    // The text is empty or ends in a separator or the drive's colon: a name
    // joins it as it is.
    host_dir_ = std::string(dos_dir);
    // Without its trailing separators, so that a file of that name reads
    // as no directory rather than as a missing path. Stripped in UTF-16,
    // where a 0x5C second byte is inside its character.
    std::wstring dir = win32::widen(host_dir_.empty() ? "." : host_dir_, shift_jis);
    while (dir.size() > 1 && (dir.back() == L'\\' || dir.back() == L'/') && dir[dir.size() - 2] != L':')
        dir.pop_back();
    const DWORD a = ::GetFileAttributesW(dir.c_str());
    if (a == INVALID_FILE_ATTRIBUTES) {
        win32::fail_from_last_error();
        open_errno_ = errno;
    } else if ((a & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        open_errno_ = ENOTDIR;
    }
    // No descriptor here: 0 marks a directory that was found.
    fd_ = open_errno_ == 0 ? 0 : -1;
}

OutputDirectory::~OutputDirectory() = default;

bool OutputDirectory::listing_current() { return false; }

void OutputDirectory::note_own_change() {}

int OutputDirectory::remove(std::string_view name) {
    if (fd_ < 0) {
        errno = open_errno_;
        return -1;
    }
    const std::wstring path = win32::widen(host_dir_ + std::string(name), shift_jis_);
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
    if (fd_ < 0) {
        errno = open_errno_;
        return -1;
    }
    install_cleanup_handlers();
    for (int attempt = 0; attempt < 100; ++attempt) {
        file.temp_name = host_dir_ + std::string(kTempPrefix) + random_part();
        guard_temporary(-1, file.temp_name.c_str());
        const int fd = ::_wopen(win32::widen(file.temp_name, shift_jis_).c_str(),
                                _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
        if (fd >= 0) {
            file.fd = fd;
            return 0;
        }
        release_temporary(file.temp_name.c_str());
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

int OutputDirectory::commit(PendingFile& file, std::string_view name) {
    const std::wstring temp = win32::widen(file.temp_name, shift_jis_);
    const std::wstring final_path = win32::widen(host_dir_ + std::string(name), shift_jis_);
    int r = file.fd < 0 || ::_close(file.fd) == 0 ? 0 : -1;
    file.fd = -1;
    if (r == 0 && !::MoveFileExW(temp.c_str(), final_path.c_str(), MOVEFILE_REPLACE_EXISTING))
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
    ::DeleteFileW(win32::widen(file.temp_name, shift_jis_).c_str());
    release_temporary(file.temp_name.c_str());
    file.temp_name.clear();
    errno = saved;
}

int OutputDirectory::sync(const PendingFile& file) { return ::_commit(file.fd); }

void OutputDirectory::start_writeback(const PendingFile&, size_t, size_t) {}

int OutputDirectory::check_replaceable(std::string_view name) const {
    if (fd_ < 0) {
        errno = open_errno_;
        return -1;
    }
    const DWORD a = ::GetFileAttributesW(win32::widen(host_dir_ + std::string(name), shift_jis_).c_str());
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
