// The host's input files on POSIX: a DOS text mapped as host_path() maps
// it, and only what can be read without waiting.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <string>

#include "platform/byte_source.h"
#include "platform/host_path.h"

namespace varnex {
namespace {

bool may_open(const struct stat& st) {
    return S_ISREG(st.st_mode) || S_ISBLK(st.st_mode) || S_ISDIR(st.st_mode);
}

// A file read at positions of its own (pread): no stream to set up at each
// open, and a read of a whole piece goes straight to its destination. It
// behaves as a C stream on the file does: a position may lie past the end,
// a read there gives nothing, and an error is kept until the source ends.
class DescriptorSource final : public ByteSource {
public:
    explicit DescriptorSource(int fd) : fd_(fd) {}
    ~DescriptorSource() override { ::close(fd_); }
    DescriptorSource(const DescriptorSource&) = delete;
    DescriptorSource& operator=(const DescriptorSource&) = delete;

    size_t read(uint8_t* dst, size_t size) override {
        size_t done = 0;
        while (done < size) {
            if (const size_t n = take_buffered(dst + done, size - done); n > 0) {
                done += n;
                continue;
            }
            // Pieces of a buffer's size or more need no copy through it.
            if (size - done >= sizeof buf_) return done + read_at(dst + done, size - done);
            if (refill() == 0) break;
        }
        return done;
    }

    int get() override {
        if (!buffered() && refill() == 0) return -1;
        return buf_[position_++ - buf_start_];
    }

    bool failed() const override { return failed_; }

    bool seek(int64_t offset) override {
        if (offset < 0) return false;
        position_ = offset;
        return true;
    }

    bool skip(int64_t count) override {
        if (count > 0 && position_ > std::numeric_limits<int64_t>::max() - count) return false;
        return seek(position_ + count);
    }

    int64_t tell() override { return position_; }

private:
    bool buffered() const { return position_ >= buf_start_ && position_ < buf_start_ + buf_len_; }

    size_t take_buffered(uint8_t* dst, size_t size) {
        if (!buffered()) return 0;
        const size_t left = static_cast<size_t>(buf_start_ + buf_len_ - position_);
        const size_t n = size < left ? size : left;
        std::memcpy(dst, buf_ + (position_ - buf_start_), n);
        position_ += static_cast<int64_t>(n);
        return n;
    }

    // Up to size bytes at the position, fewer only at the end or on an
    // error; the position moves past them.
    size_t read_at(uint8_t* dst, size_t size) {
        size_t done = 0;
        while (done < size) {
            const ssize_t n = ::pread(fd_, dst + done, size - done, static_cast<off_t>(position_));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) failed_ = true;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
            position_ += n;
        }
        return done;
    }

    size_t refill() {
        const int64_t at = position_;
        const size_t got = read_at(buf_, sizeof buf_);
        position_ = at;
        buf_start_ = at;
        buf_len_ = static_cast<int64_t>(got);
        return got;
    }

    int fd_;
    bool failed_ = false;
    int64_t position_ = 0;
    int64_t buf_start_ = 0;
    int64_t buf_len_ = 0;
    uint8_t buf_[4096];
};

// Opens without waiting: a FIFO opened for reading would wait for a writer.
std::unique_ptr<ByteSource> open_for_reading(const std::string& path) {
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
    return std::make_unique<DescriptorSource>(fd);
}

class HostFiles final : public InputFiles {
public:
    explicit HostFiles(bool shift_jis) : shift_jis_(shift_jis) {}

    std::unique_ptr<ByteSource> open(std::string_view dos_path) const override {
        // Reading needs no mapping when the path opens as spelled.
        std::unique_ptr<ByteSource> f = open_for_reading(spelled_as_given(dos_path, shift_jis_));
        if (f == nullptr && errno == ENOENT) f = open_for_reading(host_path(dos_path, shift_jis_));
        return f;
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
