/*
 * Serves bytes already in memory from a single position, which every read, get, seek and skip
 * shares and moves.
 */
#include "base/byte_source.h"

#include <cstring>

namespace varnex {

size_t MemorySource::read(uint8_t* dst, size_t size) {
    // An empty read may come with no buffer at all.
    if (size == 0 || position_ >= static_cast<int64_t>(bytes_.size())) return 0;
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
    // A refusal leaves the position where it was. skip comes through here too, so a skip of -5 at
    // position 3 is refused.
    if (offset < 0) return false;
    position_ = offset;
    return true;
}

bool MemorySource::skip(int64_t count) { return seek(position_ + count); }

}  // namespace varnex
