// Directories by host path, on Windows: the path's CP932 text made
// UTF-16 at the last moment, names given back as CP932.
#include "platform/host_files.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "platform/win32/wide.h"

namespace varnex {

// Gives bare names, sorted by their bytes; names is emptied first, so a failure leaves it empty.
bool list_regular_files(const std::string& host_dir, std::vector<std::string>& names) {
    names.clear();
    std::wstring pattern = win32::widen(host_dir.empty() ? "." : host_dir);
    // Tested on the UTF-16 text, where the 0x5C second byte of a CP932 character cannot pass for a
    // separator. Both "dir" and "dir\" become "dir\*".
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW found;
    HANDLE h = ::FindFirstFileW(pattern.c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return win32::fail_from_last_error() == 0;
    do {
        // The directory bit also drops "." and "..", so they need no test by name.
        if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0)
            names.push_back(win32::narrow(found.cFileName));
    } while (::FindNextFileW(h, &found));
    ::FindClose(h);
    std::sort(names.begin(), names.end());
    return true;
}

bool directory_identity(const std::string& host_dir, FileIdentity& identity) {
    HANDLE h = ::CreateFileW(win32::widen(host_dir.empty() ? "." : host_dir).c_str(), 0,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return win32::fail_from_last_error() == 0;
    BY_HANDLE_FILE_INFORMATION info;
    const BOOL ok = ::GetFileInformationByHandle(h, &info);
    ::CloseHandle(h);
    // CreateFileW with backup semantics opens ordinary files too, so the attribute has to be
    // checked. A failed query is reported as ENOTDIR as well, and identity is written only on
    // success.
    if (!ok || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        errno = ENOTDIR;
        return false;
    }
    identity.device = static_cast<dev_t>(info.dwVolumeSerialNumber);
    identity.inode = static_cast<ino_t>((static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow);
    return true;
}

}  // namespace varnex
