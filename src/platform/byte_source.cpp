#include "platform/byte_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <string>

#include "platform/host_path.h"

namespace varnex {

FileSource::~FileSource() {
    if (owned_ && stream_ != nullptr) std::fclose(stream_);
}

size_t FileSource::read(uint8_t* dst, size_t size) { return std::fread(dst, 1, size, stream_); }

int FileSource::get() {
    const int c = getc_unlocked(stream_);
    return c == EOF ? -1 : c;
}

bool FileSource::failed() const { return std::ferror(stream_) != 0; }

bool FileSource::seek(int64_t offset) {
    if (offset < 0 || offset > std::numeric_limits<long>::max()) return false;
    return std::fseek(stream_, static_cast<long>(offset), SEEK_SET) == 0;
}

bool FileSource::skip(int64_t count) {
    return std::fseek(stream_, static_cast<long>(count), SEEK_CUR) == 0;
}

int64_t FileSource::tell() { return std::ftell(stream_); }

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

bool may_open(const struct stat& st) {
    return S_ISREG(st.st_mode) || S_ISBLK(st.st_mode) || S_ISDIR(st.st_mode);
}

// Opens without waiting: a FIFO opened for reading would wait for a writer.
FILE* open_for_reading(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !may_open(st)) {
        const int error = S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || S_ISCHR(st.st_mode) ? ESPIPE : errno;
        ::close(fd);
        errno = error;
        return nullptr;
    }
    // Reads of a regular file never wait; a block device's may.
    if (!S_ISREG(st.st_mode)) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE* f = ::fdopen(fd, "rb");
    if (f == nullptr) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return f;
}

class HostFiles final : public InputFiles {
public:
    explicit HostFiles(bool shift_jis) : shift_jis_(shift_jis) {}

    std::unique_ptr<ByteSource> open(std::string_view dos_path) const override {
        // Reading needs no mapping when the path opens as spelled.
        FILE* f = open_for_reading(spelled_as_given(dos_path, shift_jis_));
        if (f == nullptr && errno == ENOENT) f = open_for_reading(host_path(dos_path, shift_jis_));
        if (f == nullptr) return nullptr;
        return std::make_unique<FileSource>(f, true);
    }

    int64_t size_of(std::string_view dos_path) const override {
        struct stat st;
        if (::stat(spelled_as_given(dos_path, shift_jis_).c_str(), &st) != 0 &&
            ::stat(host_path(dos_path, shift_jis_).c_str(), &st) != 0)
            return -1;
        if (!may_open(st)) {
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
