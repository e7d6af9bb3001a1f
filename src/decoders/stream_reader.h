// The decoders' view of their input stream: bytes taken from a buffer of
// their own, refilled in large reads, so that the inner loops work on memory.
// It reads ahead of what a decoder takes; a read error beyond the bytes a
// decoder needs does not count, and give_back() returns the stream to just
// after the last byte taken.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace varnex {

class StreamReader {
public:
    explicit StreamReader(FILE* stream) : stream_(stream) {}
    StreamReader(const StreamReader&) = delete;
    StreamReader& operator=(const StreamReader&) = delete;

    // Bytes ready at cur().
    size_t available() const { return static_cast<size_t>(end_ - cur_); }
    const uint8_t* cur() const { return cur_; }
    void advance(size_t n) { cur_ += n; }

    // Makes at least want bytes ready (want at most half the buffer) unless
    // the stream ends or fails first; returns the bytes ready.
    size_t fill(size_t want) {
        if (available() >= want) return available();
        const size_t have = available();
        std::memmove(buf_, cur_, have);
        cur_ = buf_;
        end_ = buf_ + have;
        if (!done_) {
            const size_t got = std::fread(buf_ + have, 1, sizeof buf_ - have, stream_);
            end_ += got;
            if (got < sizeof buf_ - have) done_ = true;
        }
        return available();
    }

    // Positions the stream just after the last byte taken (when it can be
    // positioned at all).
    void give_back() {
        if (available() > 0) std::fseek(stream_, -static_cast<long>(available()), SEEK_CUR);
        cur_ = end_;
    }

    // The next byte, or EOF.
    int get() {
        if (cur_ == end_ && fill(1) == 0) return EOF;
        return *cur_++;
    }

private:
    FILE* stream_;
    uint8_t buf_[1 << 16];
    const uint8_t* cur_ = buf_;
    const uint8_t* end_ = buf_;
    bool done_ = false;
};

// Copies length bytes from distance bytes back, as a byte-by-byte copy in
// increasing order would: a distance below the length repeats the pattern.
// room is the space from to up to the end of the block: pieces may write up
// to 15 bytes past the length when it allows.
inline void copy_back(uint8_t* to, size_t distance, size_t length, size_t room) {
    const uint8_t* from = to - distance;
    if (distance >= 16 && room >= length + 16) {
        // Each 16-byte piece reads only bytes already written.
        for (size_t k = 0; k < length; k += 16) std::memcpy(to + k, from + k, 16);
    } else if (distance >= 8 && room >= length + 8) {
        for (size_t k = 0; k < length; k += 8) std::memcpy(to + k, from + k, 8);
    } else if (distance >= length) {
        std::memcpy(to, from, length);
    } else if (distance == 1) {
        std::memset(to, *from, length);
    } else {
        for (size_t k = 0; k < length; ++k) to[k] = from[k];
    }
}

// Copies a run of literals from input that has at least 16 bytes to spare.
inline void copy_literals(uint8_t* to, const uint8_t* from, size_t length, size_t room) {
    if (length <= 16 && room >= 16)
        std::memcpy(to, from, 16);
    else
        std::memcpy(to, from, length);
}

}  // namespace varnex
