/*
 * Reads a C stream by byte and by position through stdio, whose offsets are long: seek refuses one
 * that a long cannot hold.
 */
#include "platform/file_source.h"

#include <limits>

namespace varnex {

int FileSource::get() {
    // Takes no stream lock, so one thread at a time may read here.
    const int c = getc_unlocked(stream_);
    return c == EOF ? -1 : c;
}

bool FileSource::seek(int64_t offset) {
    if (offset < 0) return false;
    if (offset > std::numeric_limits<long>::max()) return false;
    return std::fseek(stream_, static_cast<long>(offset), SEEK_SET) == 0;
}

bool FileSource::skip(int64_t count) { return std::fseek(stream_, static_cast<long>(count), SEEK_CUR) == 0; }

int64_t FileSource::tell() { return std::ftell(stream_); }

}  // namespace varnex
