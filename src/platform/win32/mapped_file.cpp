// Whole files in memory on Windows: a read-only view of a section of the
// file. The view holds the section and the file open, so both handles go as
// soon as it is made, and while it lasts no other program can cut the file
// short under it.
#include "platform/mapped_file.h"

#include <windows.h>

#include <cerrno>
#include <limits>

#include "platform/win32/wide.h"

namespace varnex {
namespace {

// To the end, not to the size the handle gave, as the POSIX variant reads.
bool read_to_end(HANDLE h, size_t expected, std::vector<uint8_t>& bytes) {
    bytes.resize(expected);
    size_t done = 0;
    for (;;) {
        if (done == bytes.size()) bytes.resize(done + 65536);
        const size_t want = bytes.size() - done;
        const DWORD piece = want < (1u << 30) ? static_cast<DWORD>(want) : (1u << 30);
        DWORD got = 0;
        if (!::ReadFile(h, bytes.data() + done, piece, &got, nullptr)) return win32::fail_from_last_error() == 0;
        if (got == 0) break;
        done += got;
    }
    bytes.resize(done);
    return true;
}

}  // namespace

// Large pages on Windows need a privilege that ordinary users lack.
std::vector<uint8_t> MappedFile::copy() const {
    const std::span<const uint8_t> from = bytes();
    return std::vector<uint8_t>(from.begin(), from.end());
}

void MappedFile::reset() {
    if (view_ != nullptr) ::UnmapViewOfFile(view_);
    view_ = nullptr;
    size_ = 0;
    read_ = {};
}

bool MappedFile::open(const std::string& host_path) {
    reset();
    HANDLE h = ::CreateFileW(win32::widen(host_path).c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return win32::fail_from_last_error() == 0;
    // A console or a pipe would wait for bytes that never come.
    LARGE_INTEGER length;
    if (::GetFileType(h) != FILE_TYPE_DISK || !::GetFileSizeEx(h, &length)) {
        ::CloseHandle(h);
        errno = EINVAL;
        return false;
    }
    const size_t size =
        static_cast<uint64_t>(length.QuadPart) <= std::numeric_limits<size_t>::max() ? static_cast<size_t>(length.QuadPart) : 0;
    // An empty file has no section.
    if (size > 0) {
        if (HANDLE section = ::CreateFileMappingW(h, nullptr, PAGE_READONLY, 0, 0, nullptr)) {
            void* view = ::MapViewOfFile(section, FILE_MAP_READ, 0, 0, size);
            ::CloseHandle(section);
            if (view != nullptr) {
                ::CloseHandle(h);
                view_ = view;
                size_ = size;
                return true;
            }
        }
    }
    const bool read = read_to_end(h, size, read_);
    const int error = errno;
    ::CloseHandle(h);
    if (!read) {
        read_ = {};
        errno = error;
    }
    return read;
}

}  // namespace varnex
