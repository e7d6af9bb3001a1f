// Windows: GetDiskFreeSpaceExW, which fails on a directory that does not
// exist, so the walk up to an existing one comes first. The free bytes are
// those available to the caller (a quota counts), as statvfs's f_bavail is.
#include "platform/free_space.h"

#include <windows.h>

#include "base/sjis.h"
#include "platform/win32/wide.h"

namespace varnex {
namespace {

bool is_directory(const std::string& path) {
    const DWORD a = ::GetFileAttributesW(win32::widen(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The byte after the last separator of a CP932 text (the second byte of a
// double-byte character is never one), 0 when there is none.
size_t after_last_separator(const std::string& path) {
    size_t after = 0;
    for (size_t i = 0; i < path.size();) {
        const size_t len = sjis_char_length(path, i);
        if (is_separator_char(path, i, len)) after = i + 1;
        i += len;
    }
    return after;
}

bool is_separator_at_end(const std::string& path) {
    return !path.empty() && after_last_separator(path) == path.size();
}

}  // namespace

std::string nearest_existing_dir(std::string path) {
    // "X:" and "X:\" are drives, "\" the current drive's root: they stay.
    const size_t root = path.size() >= 2 && path[1] == ':' ? 2 : 0;
    for (;;) {
        while (path.size() > root + 1 && is_separator_at_end(path)) path.pop_back();
        if (path.size() <= root) return root != 0 ? path : ".";
        if (is_directory(path)) return path;
        const size_t after = after_last_separator(path);
        if (after <= root) return root != 0 ? path.substr(0, root) : ".";
        if (after == root + 1) return path.substr(0, after);
        path.resize(after - 1);
    }
}

int64_t statvfs_free_space(const std::string& host_dir) {
    ULARGE_INTEGER available;
    // An empty path names no directory, as for statvfs.
    if (host_dir.empty() || !::GetDiskFreeSpaceExW(win32::widen(host_dir).c_str(), &available, nullptr, nullptr))
        return -1;
    return static_cast<int64_t>(available.QuadPart);
}

}  // namespace varnex
