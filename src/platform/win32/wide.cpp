/*
 * Converts text between CP932 or UTF-8 and UTF-16, and turns Windows error codes into errno
 * values. Both conversions call the system twice, first to measure and then to fill a string of
 * that size. After a failed Windows call, fail_from_last_error takes the thread's last error
 * through errno_from_error into errno.
 */
#include "platform/win32/wide.h"

#include <windows.h>

#include <cerrno>

namespace varnex::win32 {

std::wstring widen(std::string_view text, TextMode mode) {
    // A length of 0 is an error to MultiByteToWideChar, so empty text never reaches it.
    if (text.empty()) return std::wstring();
    const UINT page = mode == TextMode::bytes ? 932 : CP_UTF8;
    const int size = static_cast<int>(text.size());
    // The length is passed, so no terminator is counted: n is exactly the string's size, and a
    // failure, 0, gives an empty string.
    const int n = ::MultiByteToWideChar(page, 0, text.data(), size, nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    if (n > 0) ::MultiByteToWideChar(page, 0, text.data(), size, out.data(), n);
    return out;
}

std::string narrow(std::wstring_view text, TextMode mode) {
    if (text.empty()) return std::string();
    const UINT page = mode == TextMode::bytes ? 932 : CP_UTF8;
    const int size = static_cast<int>(text.size());
    const int n = ::WideCharToMultiByte(page, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    if (n > 0) ::WideCharToMultiByte(page, 0, text.data(), size, out.data(), n, nullptr, nullptr);
    return out;
}

int errno_from_error(unsigned long error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_PATHNAME:
        case ERROR_INVALID_NAME:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT:
        case ERROR_CURRENT_DIRECTORY:
            return EACCES;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        case ERROR_DIRECTORY:
            return ENOTDIR;
        case ERROR_DIR_NOT_EMPTY:
            return ENOTEMPTY;
        case ERROR_NOT_READY:
            return EIO;
        case ERROR_BROKEN_PIPE:
        case ERROR_NO_DATA:
            return EPIPE;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        // Codes not listed become EIO, so errno is never left 0, not even for an error of 0.
        default:
            return EIO;
    }
}

int fail_from_last_error() {
    errno = errno_from_error(::GetLastError());
    return -1;
}

}  // namespace varnex::win32
