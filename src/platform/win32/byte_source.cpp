// Windows: inputs open through the wide calls, in binary mode, and only a
// file on a disk opens: a console or a pipe named as an input (CON, a named
// pipe) would wait for bytes that never come, so it is refused with ESPIPE
// as a FIFO is on POSIX. Positions are 64 bits wide: long has 32 here.
#include "platform/byte_source.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/win32/wide.h"

namespace varnex {

FileSource::~FileSource() {
    if (owned_ && stream_ != nullptr) std::fclose(stream_);
}

size_t FileSource::read(uint8_t* dst, size_t size) { return std::fread(dst, 1, size, stream_); }

int FileSource::get() {
    const int c = _getc_nolock(stream_);
    return c == EOF ? -1 : c;
}

bool FileSource::failed() const { return std::ferror(stream_) != 0; }

bool FileSource::seek(int64_t offset) {
    if (offset < 0) return false;
    return ::_fseeki64(stream_, offset, SEEK_SET) == 0;
}

bool FileSource::skip(int64_t count) { return ::_fseeki64(stream_, count, SEEK_CUR) == 0; }

int64_t FileSource::tell() { return ::_ftelli64(stream_); }

size_t MemorySource::read(uint8_t* dst, size_t size) {
    if (position_ >= static_cast<int64_t>(bytes_.size())) return 0;
    const size_t left = bytes_.size() - static_cast<size_t>(position_);
    const size_t n = size < left ? size : left;
    std::memcpy(dst, bytes_.data() + position_, n);
    position_ += static_cast<int64_t>(n);
    return n;
}

int MemorySource::get() {
    if (position_ >= static_cast<int64_t>(bytes_.size())) return -1;
    return bytes_[static_cast<size_t>(position_++)];
}

bool MemorySource::seek(int64_t offset) {
    if (offset < 0) return false;
    position_ = offset;
    return true;
}

bool MemorySource::skip(int64_t count) { return seek(position_ + count); }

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

class HostFiles final : public InputFiles {
public:
    explicit HostFiles(bool shift_jis) : shift_jis_(shift_jis) {}

    std::unique_ptr<ByteSource> open(std::string_view dos_path) const override {
        FILE* f = open_for_reading(win32::widen(dos_path, shift_jis_));
        if (f == nullptr) return nullptr;
        return std::make_unique<FileSource>(f, true);
    }

    int64_t size_of(std::string_view dos_path) const override {
        struct _stat64 st;
        if (::_wstat64(win32::widen(dos_path, shift_jis_).c_str(), &st) != 0) return -1;
        if ((st.st_mode & _S_IFMT) != _S_IFREG && (st.st_mode & _S_IFMT) != _S_IFDIR) {
            errno = ESPIPE;
            return -1;
        }
        return st.st_size;
    }

private:
    bool shift_jis_;
};

}  // namespace

const InputFiles& host_files(bool shift_jis) {
    static const HostFiles dos_texts(true);
    static const HostFiles host_texts(false);
    return shift_jis ? dos_texts : host_texts;
}

}  // namespace varnex
