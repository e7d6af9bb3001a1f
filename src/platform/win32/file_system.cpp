// Files by host path, on Windows: the path's CP932 text made UTF-16 at the
// last moment, names given back as CP932. Reparse points (links, junctions)
// are never followed.
#include "platform/file_system.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "platform/file_descriptors.h"
#include "platform/win32/wide.h"

namespace varnex {
namespace {

// Asks for no access rights, so a file that may not be read can still be identified, and shares
// everything, so other openers do not get in the way. Backup semantics are what let CreateFileW
// open a directory.
bool identity_by_handle(const std::string& host_path, FileIdentity& identity, bool* is_directory = nullptr) {
    HANDLE h = ::CreateFileW(win32::widen(host_path.empty() ? "." : host_path).c_str(), 0,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return win32::fail_from_last_error() == 0;
    BY_HANDLE_FILE_INFORMATION info;
    const BOOL ok = ::GetFileInformationByHandle(h, &info);
    ::CloseHandle(h);
    if (!ok) return win32::fail_from_last_error() == 0;
    identity.device = info.dwVolumeSerialNumber;
    // The index comes in two 32-bit halves: high 1 and low 5 make 4294967301. It tells files apart
    // only together with the volume's serial number.
    identity.inode = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    if (is_directory != nullptr) *is_directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return true;
}

std::string joined(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    const char last = dir.back();
    // No separator goes after a colon: "A:" and "*" give "A:*", the drive's current directory,
    // where "A:\*" would be its root.
    return last == '\\' || last == '/' || last == ':' ? dir + name : dir + "\\" + name;
}

}  // namespace

// Lists everything but the directory itself and its parent. Only regular files get a size, path
// and identity; the other kinds carry just name and type.
bool list_directory(const std::string& host_dir, std::vector<ListedFile>& files) {
    files.clear();
    const std::wstring pattern = win32::widen(joined(host_dir.empty() ? "." : host_dir, "*"));
    WIN32_FIND_DATAW found;
    HANDLE h = ::FindFirstFileW(pattern.c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return win32::fail_from_last_error() == 0;
    do {
        ListedFile f;
        f.name = win32::narrow(found.cFileName);
        // In a do-while, continue still evaluates the condition, so the search moves on to the
        // next entry.
        if (f.name == "." || f.name == "..") continue;
        const DWORD a = found.dwFileAttributes;
        // Tested before the directory bit, since a junction carries both and must not be listed as
        // a plain directory.
        if ((a & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            f.type = ListedType::link_outside;
        } else if ((a & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            f.type = ListedType::directory;
        } else if ((a & FILE_ATTRIBUTE_DEVICE) != 0) {
            f.type = ListedType::other;
        } else {
            f.type = ListedType::regular;
            f.size = static_cast<int64_t>((static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow);
            f.path = joined(host_dir.empty() ? "." : host_dir, f.name);
            // The result is not checked: a file that cannot be opened for its identity stays in
            // the list.
            identity_by_handle(f.path, f.identity);
        }
        files.push_back(std::move(f));
    } while (::FindNextFileW(h, &found));
    ::FindClose(h);
    // The file system decides the order of the search; sorting by the names' bytes makes it the
    // same everywhere.
    std::sort(files.begin(), files.end(), [](const ListedFile& a, const ListedFile& b) { return a.name < b.name; });
    return true;
}

bool file_identity(const std::string& host_path, FileIdentity& identity) {
    return identity_by_handle(host_path, identity);
}

// Climbs from host_dir to its root, comparing identities rather than spellings, and counts the
// directory itself as within. The return value says whether the question could be answered, and
// within holds the answer.
bool directory_within(const std::string& host_dir, const FileIdentity& dir, bool& within) {
    wchar_t full[32768];
    const DWORD n = ::GetFullPathNameW(win32::widen(host_dir.empty() ? "." : host_dir).c_str(), 32768, full, nullptr);
    if (n == 0 || n >= 32768) return win32::fail_from_last_error() == 0;
    std::wstring path(full, n);
    within = false;
    for (;;) {
        FileIdentity id;
        // A level that cannot be identified, such as a directory not yet made, is no error: the
        // climb goes on to its parent.
        if (identity_by_handle(win32::narrow(path.c_str()), id) && id == dir) {
            within = true;
            return true;
        }
        while (!path.empty() && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
        const size_t slash = path.find_last_of(L"\\/");
        // "C:\a\b" is tried, then "C:\a\", then "C:\"; that one is stripped to "C:", which has no
        // separator left, and the loop ends with within false.
        if (slash == std::wstring::npos || path.size() <= 3) return true;
        // The separator is kept, because "C:" alone would mean the drive's current directory
        // instead of its root.
        path.resize(slash + 1);
    }
}

bool make_directory(const std::string& host_path) {
    return ::CreateDirectoryW(win32::widen(host_path).c_str(), nullptr) || win32::fail_from_last_error() == 0;
}

bool remove_empty_directory(const std::string& host_path) {
    return ::RemoveDirectoryW(win32::widen(host_path).c_str()) || win32::fail_from_last_error() == 0;
}

int open_to_read(const std::string& host_path) {
    // Binary mode keeps CR LF pairs and Ctrl-Z bytes as they are. The caller owns the descriptor
    // and gives it to close_descriptor.
    return ::_wopen(win32::widen(host_path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

bool descriptor_status(int fd, DescriptorKind& kind, uint64_t& size) {
    struct _stat64 st;
    if (::_fstat64(fd, &st) != 0) return false;
    kind = (st.st_mode & _S_IFMT) == _S_IFREG   ? DescriptorKind::regular
           : (st.st_mode & _S_IFMT) == _S_IFDIR ? DescriptorKind::directory
                                                : DescriptorKind::other;
    size = static_cast<uint64_t>(st.st_size);
    return true;
}

// _read takes an unsigned count and returns an int: a piece of at most 1 GiB.
long read_descriptor(int fd, uint8_t* dst, size_t size) {
    // A larger request therefore comes back short with more still to read, so a caller has to go
    // on until it gets 0.
    return ::_read(fd, dst, static_cast<unsigned>(std::min<size_t>(size, 1u << 30)));
}

void close_descriptor(int fd) { ::_close(fd); }

}  // namespace varnex
