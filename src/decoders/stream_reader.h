// The decoders' view of their input: bytes taken from a buffer of their own,
// refilled in large reads, so that the inner loops work on memory. It reads
// ahead of what a decoder takes; a read error beyond the bytes a decoder
// needs does not count, and give_back() returns the input to just after the
// last byte taken.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/byte_source.h"

namespace varnex {

class StreamReader {
public:
    explicit StreamReader(ByteSource& source) : source_(source) {}
    StreamReader(const StreamReader&) = delete;
    StreamReader& operator=(const StreamReader&) = delete;

    // Bytes taken from the source and passed on: read less ready.
    int64_t taken() const { return read_ - static_cast<int64_t>(available()); }

    // Bytes ready at cur().
    size_t available() const { return static_cast<size_t>(end_ - cur_); }
    const uint8_t* cur() const { return cur_; }
    void advance(size_t n) { cur_ += n; }

    // Makes at least want bytes ready (want at most half the buffer) unless
    // the input ends or fails first; returns the bytes ready.
    size_t fill(size_t want) {
        if (available() >= want) return available();
        const size_t have = available();
        std::memmove(buf_, cur_, have);
        cur_ = buf_;
        end_ = buf_ + have;
        if (!done_) {
            const size_t got = source_.read(buf_ + have, sizeof buf_ - have);
            end_ += got;
            read_ += static_cast<int64_t>(got);
            if (got < sizeof buf_ - have) done_ = true;
        }
        return available();
    }

    // Positions the input just after the last byte taken. Returns false when
    // it cannot be positioned; the decoder's result stands either way, since
    // every caller positions the input again before it reads more.
    bool give_back() {
        const size_t ahead = available();
        cur_ = end_;
        return ahead == 0 || source_.skip(-static_cast<int64_t>(ahead));
    }

    // The next byte, or -1.
    int get() {
        if (cur_ == end_ && fill(1) == 0) return -1;
        return *cur_++;
    }

private:
    ByteSource& source_;
    uint8_t buf_[1 << 16];
    const uint8_t* cur_ = buf_;
    const uint8_t* end_ = buf_;
    bool done_ = false;
    int64_t read_ = 0;
};

// A flag group's input taken from memory that holds the whole group (and 16
// bytes to spare): no end-of-input checks.
struct WholeGroupInput {
    static constexpr bool kChecked = false;
    const uint8_t* p;
    int byte() { return *p++; }
};

// A flag group's input near the end of the data: every byte checked.
struct NearEndInput {
    static constexpr bool kChecked = true;
    StreamReader& in;
    int byte() { return in.get(); }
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
