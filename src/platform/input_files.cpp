// The host's input files on POSIX: a DOS text mapped as host_path() maps
// it, and only what can be read without waiting.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/byte_source.h"
#include "platform/host_path.h"

namespace varnex {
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
