// The host's input files on Windows: opened through the wide calls, in
// binary mode, and only a file on a disk opens: a console or a pipe named as
// an input (CON, a named pipe) would wait for bytes that never come, so it
// is refused with ESPIPE as a FIFO is on POSIX.
#include "platform/input_files.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/file_source.h"
#include "platform/win32/wide.h"

namespace varnex {

namespace {

FILE* open_for_reading(const std::wstring& path) {
    const int fd = ::_wopen(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) return nullptr;
    if (::GetFileType(reinterpret_cast<HANDLE>(::_get_osfhandle(fd))) != FILE_TYPE_DISK) {
        ::_close(fd);
        errno = ESPIPE;
        return nullptr;
    }
    FILE* f = ::_fdopen(fd, "rb");
    if (f == nullptr) {
        const int error = errno;
        ::_close(fd);
        errno = error;
    }
    return f;
}

}  // namespace

std::unique_ptr<ByteSource> open_input_file(std::string_view dos_path, TextMode text) {
    FILE* f = open_for_reading(win32::widen(dos_path, text));
    if (f == nullptr) return nullptr;
    return std::make_unique<FileSource>(f, true);
}

int64_t input_file_size(std::string_view dos_path, TextMode text) {
    struct _stat64 st;
    if (::_wstat64(win32::widen(dos_path, text).c_str(), &st) != 0) return -1;
    if ((st.st_mode & _S_IFMT) != _S_IFREG && (st.st_mode & _S_IFMT) != _S_IFDIR) {
        errno = ESPIPE;
        return -1;
    }
    return st.st_size;
}

// Each load opens its file afresh, as the DOS tool did.
std::unique_ptr<InputFiles> kept_input_files(TextMode, FileKeeping) { return nullptr; }

}  // namespace varnex
