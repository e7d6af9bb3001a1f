// What the two entry loaders share: their input, positioned at the entry,
// the stored-data fallback with its SG test, and the lines of a decoder's
// failure.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "base/block.h"
#include "containers/entry_result.h"
#include "decoders/outcome.h"

namespace varnex {

// An entry's input, closed on every way out of the loader.
class EntryStream {
public:
    explicit EntryStream(const Reading& io) : io_(io) {}

    // Opens the container; "ファイルのオープンに失敗しました(%s)" on failure.
    bool open(const std::string& path);
    // Positions at offset from the start; "ファイルの位置付けに失敗しました" on failure.
    bool seek(int32_t offset);
    ByteSource& input() { return *source_; }

private:
    const Reading& io_;
    std::unique_ptr<ByteSource> source_;
};

// Reads stored_size bytes as stored data and classifies them: an SG image
// when the SG test is asked for and they are more than 36 bytes of one, else
// stored data; failed when read_block fails.
EntryResult read_stored(const Reading& io, ByteSource& input, int32_t stored_size, Block& block, int32_t& size,
                        bool sg_test = true);

// Reports a decoder's failure with the loaders' line for it.
void report_decode_failure(Reporter& reporter, DecodeStatus status);

}  // namespace varnex
