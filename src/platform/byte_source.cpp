/*
 * Lets a C stream and a block of memory be read through the same calls. The stream keeps its own
 * position and error flag, while the memory source counts a position over its bytes. A short read
 * from a stream may be the end or an error, and failed() tells which.
 */
#include "platform/byte_source.h"

#include <cstring>
#include <limits>

namespace varnex {

FileSource::~FileSource() {
    if (owned_ && stream_ != nullptr) std::fclose(stream_);
}

size_t FileSource::read(uint8_t* dst, size_t size) { return std::fread(dst, 1, size, stream_); }

int FileSource::get() {
#if defined(_WIN32)
    const int c = _getc_nolock(stream_);
#else
    // Takes no lock for each byte, so the stream must not be used by two threads at once.
    const int c = getc_unlocked(stream_);
#endif
    return c == EOF ? -1 : c;
}

bool FileSource::failed() const { return std::ferror(stream_) != 0; }

// Positions are 64 bits wide on Windows, where long has 32.
bool FileSource::seek(int64_t offset) {
    if (offset < 0) return false;
#if defined(_WIN32)
    return ::_fseeki64(stream_, offset, SEEK_SET) == 0;
#else
    // Where long has 32 bits, a larger offset would be cut by the cast and land elsewhere.
    if (offset > std::numeric_limits<long>::max()) return false;
    return std::fseek(stream_, static_cast<long>(offset), SEEK_SET) == 0;
#endif
}

bool FileSource::skip(int64_t count) {
#if defined(_WIN32)
    return ::_fseeki64(stream_, count, SEEK_CUR) == 0;
#else
    return std::fseek(stream_, static_cast<long>(count), SEEK_CUR) == 0;
#endif
}

int64_t FileSource::tell() {
#if defined(_WIN32)
    return ::_ftelli64(stream_);
#else
    return std::ftell(stream_);
#endif
}

size_t MemorySource::read(uint8_t* dst, size_t size) {
    // An empty read may come with no buffer at all.
    if (size == 0 || position_ >= static_cast<int64_t>(bytes_.size())) return 0;
    // Cannot wrap below zero, as the test above returned for positions at or past the end.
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
    // A position past the end is accepted; read then gives 0 and get -1.
    position_ = offset;
    return true;
}

bool MemorySource::skip(int64_t count) { return seek(position_ + count); }

}  // namespace varnex
