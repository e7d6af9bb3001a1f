// The host's input files on POSIX: a DOS text mapped as host_path() maps
// it, and only what can be read without waiting.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/host_path.h"
#include "platform/input_files.h"

namespace varnex {
namespace {

bool may_open(const struct stat& st) {
    return S_ISREG(st.st_mode) || S_ISBLK(st.st_mode) || S_ISDIR(st.st_mode);
}

// An open descriptor, closed with its last owner.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor() { ::close(fd); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    const int fd;
};

// A file read at positions of its own (pread): no stream to set up at each
// open, and a read of a whole piece goes straight to its destination. It
// behaves as a C stream on the file does: a position may lie past the end,
// a read there gives nothing, and an error is kept until the source ends.
// Each source starts at the first byte with a buffer of its own, also over
// a descriptor that other sources share.
class DescriptorSource final : public ByteSource {
public:
    explicit DescriptorSource(std::shared_ptr<const Descriptor> file) : file_(std::move(file)), fd_(file_->fd) {}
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

    std::shared_ptr<const Descriptor> file_;
    int fd_;
    bool failed_ = false;
    int64_t position_ = 0;
    int64_t buf_start_ = 0;
    int64_t buf_len_ = 0;
    uint8_t buf_[4096];
};

// Opens without waiting: a FIFO opened for reading would wait for a writer.
// The descriptor, with the file's status in st, or -1 with errno.
int open_descriptor(const std::string& path, struct stat& st) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    const bool known = ::fstat(fd, &st) == 0;
    if (!known || !may_open(st)) {
        // A failed fstat leaves st as it was: only a status it filled in is read.
        const int error =
            known && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || S_ISCHR(st.st_mode)) ? ESPIPE : errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    // Reads of a regular file never wait; a block device's may.
    if (!S_ISREG(st.st_mode)) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::unique_ptr<ByteSource> source_of(int fd) {
    if (fd < 0) return nullptr;
    return std::make_unique<DescriptorSource>(std::make_shared<const Descriptor>(fd));
}

bool same_time(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether the status of a path is still that of the file kept open for it:
// the same file, and nothing about it changed since (its permissions, its
// owner, its links and its contents all change its ctime), so that opening
// the path again would succeed and give the kept file.
bool unchanged(const struct stat& now, const struct stat& kept) {
    return now.st_dev == kept.st_dev && now.st_ino == kept.st_ino && now.st_mode == kept.st_mode &&
           now.st_uid == kept.st_uid && now.st_gid == kept.st_gid && now.st_size == kept.st_size &&
           same_time(now.st_ctim, kept.st_ctim) && same_time(now.st_mtim, kept.st_mtim);
}

// The host's files for one run. A regular file that opened as spelled stays
// open: each later open of its path costs a status query of the path instead
// of an open, a status query of the file and a close, and opens it afresh
// when the path no longer names it unchanged (gone, replaced, changed), so
// that a file that disappears or changes between two loads is met as the
// DOS tool, which opened it for each load, met it. Held files skip that
// query: the file first opened stays what its path gives.
class KeptFiles final : public InputFiles {
public:
    KeptFiles(TextMode text, FileKeeping keeping) : text_(text), keeping_(keeping) {}

    std::unique_ptr<ByteSource> open(std::string_view dos_path) const override {
        const std::string spelled = spelled_as_given(dos_path, text_);
        for (auto k = kept_.begin(); k != kept_.end(); ++k) {
            if (k->path != spelled) continue;
            if (keeping_ == FileKeeping::held) return std::make_unique<DescriptorSource>(k->file);
            struct stat now;
            if (::stat(spelled.c_str(), &now) == 0 && unchanged(now, k->st))
                return std::make_unique<DescriptorSource>(k->file);
            kept_.erase(k);
            break;
        }
        struct stat st;
        const int fd = open_descriptor(spelled, st);
        if (fd < 0 && errno == ENOENT) return source_of(open_descriptor(host_path(dos_path, text_), st));
        if (fd < 0) return nullptr;
        auto file = std::make_shared<const Descriptor>(fd);
        if (S_ISREG(st.st_mode)) kept_.push_back(Kept{spelled, file, st});
        return std::make_unique<DescriptorSource>(std::move(file));
    }

    int64_t size_of(std::string_view dos_path) const override {
        // A held file's length is its own, as its reads will find it.
        if (keeping_ == FileKeeping::held) {
            const std::string spelled = spelled_as_given(dos_path, text_);
            for (const Kept& k : kept_) {
                struct stat now;
                if (k.path == spelled && ::fstat(k.file->fd, &now) == 0) return now.st_size;
            }
        }
        return input_file_size(dos_path, text_);
    }

private:
    struct Kept {
        std::string path;  // as spelled
        std::shared_ptr<const Descriptor> file;
        struct stat st;
    };
    TextMode text_;
    FileKeeping keeping_;
    mutable std::vector<Kept> kept_;
};

}  // namespace

// Reading needs no mapping when the path opens as spelled.
std::unique_ptr<ByteSource> open_input_file(std::string_view dos_path, TextMode text) {
    struct stat st;
    const int fd = open_descriptor(spelled_as_given(dos_path, text), st);
    if (fd < 0 && errno == ENOENT) return source_of(open_descriptor(host_path(dos_path, text), st));
    return source_of(fd);
}

int64_t input_file_size(std::string_view dos_path, TextMode text) {
    struct stat st;
    if (::stat(spelled_as_given(dos_path, text).c_str(), &st) != 0 &&
        ::stat(host_path(dos_path, text).c_str(), &st) != 0)
        return -1;
    if (!may_open(st)) {
        errno = ESPIPE;
        return -1;
    }
    return st.st_size;
}

std::unique_ptr<InputFiles> kept_input_files(TextMode text, FileKeeping keeping) {
    return std::make_unique<KeptFiles>(text, keeping);
}

}  // namespace varnex
