/*
 * Reads, seeks and tells on a C stream with 64-bit offsets; bytes are taken without the stream's
 * lock, so threads must not share it.
 */
#include "platform/file_source.h"

namespace varnex {

int FileSource::get() {
    const int c = _getc_nolock(stream_);
    return c == EOF ? -1 : c;
}

bool FileSource::seek(int64_t offset) {
    if (offset < 0) return false;
    return ::_fseeki64(stream_, offset, SEEK_SET) == 0;
}

bool FileSource::skip(int64_t count) { return ::_fseeki64(stream_, count, SEEK_CUR) == 0; }

int64_t FileSource::tell() { return ::_ftelli64(stream_); }

}  // namespace varnex
