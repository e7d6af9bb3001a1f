// A whole file held in memory read-only, seen in place where the host can
// map it: pack compares and writes back tens of megabytes of files it never
// changes, and a private copy of each would cost most of its run.
//
// On POSIX a mapping shows the file as it is now: one cut short by another
// program while it is mapped faults (SIGBUS) at the bytes that went, where
// Windows refuses to cut a mapped file. Map only inputs that nothing else
// should be writing while the program runs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace varnex {

class MappedFile {
public:
    MappedFile() = default;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    MappedFile(MappedFile&& other) noexcept
        : view_(std::exchange(other.view_, nullptr)), size_(std::exchange(other.size_, 0)),
          read_(std::exchange(other.read_, {})) {}
    MappedFile& operator=(MappedFile&& other) noexcept {
        if (this != &other) {
            reset();
            view_ = std::exchange(other.view_, nullptr);
            size_ = std::exchange(other.size_, 0);
            read_ = std::exchange(other.read_, {});
        }
        return *this;
    }
    ~MappedFile() { reset(); }

    // The regular file at host_path, whole; false with errno, holding
    // nothing. Anything else is refused (EINVAL), and it is opened without
    // waiting, so that a FIFO put in a file's place cannot hang the caller.
    // A file that cannot be mapped (an empty one, or one of a file system
    // without mappings) is read into memory instead, to its end.
    bool open(const std::string& host_path);

    // Holds bytes read some other way as the file's (what cannot be opened
    // here, such as a block device, read by the caller).
    void hold(std::vector<uint8_t> bytes) {
        reset();
        read_ = std::move(bytes);
    }

    // A copy of the bytes, to change or to hand on. A large one is first
    // touched on large pages where the host gives them: on small pages the
    // faults of a 16 MiB copy cost more than the copying.
    std::vector<uint8_t> copy() const;

    // The bytes stay in place when the object is moved.
    std::span<const uint8_t> bytes() const {
        return view_ != nullptr ? std::span<const uint8_t>(static_cast<const uint8_t*>(view_), size_)
                                : std::span<const uint8_t>(read_);
    }
    size_t size() const { return bytes().size(); }

    // Holds nothing.
    void reset();

private:
    void* view_ = nullptr;
    size_t size_ = 0;
    std::vector<uint8_t> read_;
};

}  // namespace varnex
