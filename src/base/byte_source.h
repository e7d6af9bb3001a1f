// Where decoders and loaders read their bytes from: an open file (a source
// of the host's), or bytes already in memory (a container being checked
// before it is written). Each behaves as a C stream does: a position may lie
// past the end, a read there gives nothing, and a short read tells the end
// from an error.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace varnex {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to size bytes into dst; fewer at the end or on a read error.
    virtual size_t read(uint8_t* dst, size_t size) = 0;
    // The next byte, or -1 at the end or on a read error.
    virtual int get() = 0;
    // Whether a read has failed with an error (not merely met the end).
    virtual bool failed() const = 0;
    // Positions at offset from the start; false when refused.
    virtual bool seek(int64_t offset) = 0;
    // Moves by count bytes from the current position; false when refused.
    virtual bool skip(int64_t count) = 0;
    // The current position, or -1 when it cannot be taken.
    virtual int64_t tell() = 0;
};

// Bytes that outlive the source.
class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    size_t read(uint8_t* dst, size_t size) override;
    int get() override;
    bool failed() const override { return false; }
    bool seek(int64_t offset) override;
    bool skip(int64_t count) override;
    int64_t tell() override { return position_; }

private:
    std::span<const uint8_t> bytes_;
    int64_t position_ = 0;
};

// How a run reaches its input files, named by DOS path texts.
class InputFiles {
public:
    virtual ~InputFiles() = default;
    // The file opened for reading at its first byte; null with errno set.
    virtual std::unique_ptr<ByteSource> open(std::string_view dos_path) const = 0;
    // The file's length; -1 with errno set.
    virtual int64_t size_of(std::string_view dos_path) const = 0;
    // The same files for one run that opens them again and again: a file
    // may stay open between its loads, while its path still names it
    // unchanged, so that each open gives what opening the path would. Null
    // when there is nothing to keep open (the files are these).
    virtual std::unique_ptr<InputFiles> kept_open() const { return nullptr; }
    // The same files for a reader that holds them from its first open on,
    // as an open container of the library does: a file stays open once
    // opened, and each later open of its path gives that file, read as it
    // is now (cut or rewritten in place), even where the path has come to
    // name another file or none. Null when there is nothing to hold.
    virtual std::unique_ptr<InputFiles> held_open() const { return nullptr; }
};

}  // namespace varnex
