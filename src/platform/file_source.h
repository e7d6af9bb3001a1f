// A C stream as a byte source. Positions are 64 bits wide on every host, so
// the seeks and the tell are the host's own calls (long has 32 bits on
// Windows); the rest is the C library's.
#pragma once
#include <cstdio>

#include "base/byte_source.h"

namespace varnex {

// A C stream; closed with the source when owned.
class FileSource final : public ByteSource {
public:
    FileSource(FILE* stream, bool owned) : stream_(stream), owned_(owned) {}
    ~FileSource() override {
        if (owned_ && stream_ != nullptr) std::fclose(stream_);
    }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    size_t read(uint8_t* dst, size_t size) override { return std::fread(dst, 1, size, stream_); }
    int get() override;
    bool failed() const override { return std::ferror(stream_) != 0; }
    bool seek(int64_t offset) override;
    bool skip(int64_t count) override;
    int64_t tell() override;

private:
    FILE* stream_;
    bool owned_;
};

}  // namespace varnex
