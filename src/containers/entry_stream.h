// What the two entry loaders share: their input, positioned at the entry,
// the stored-data fallback with its SG test, and the lines of a decoder's
// failure.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "containers/entry_result.h"
#include "decoders/outcome.h"
#include "base/block.h"
#include "base/byte_source.h"

namespace varnex {

// An entry's input, closed on every way out of the loader.
class EntryStream {
public:
    explicit EntryStream(const InputFiles& files) : files_(files) {}

    // Opens the container; none, or "ファイルのオープンに失敗しました(%s)".
    std::optional<Diagnostic> open(const std::string& path);
    // Positions at offset from the start; none, or "ファイルの位置付けに失敗しました".
    std::optional<Diagnostic> seek(int32_t offset);
    ByteSource& input() { return *source_; }

private:
    const InputFiles& files_;
    std::unique_ptr<ByteSource> source_;
};

// Stored data of up to this many bytes is loaded whole in listing mode too:
// the read of its head brings it all, and a caller that wants its bytes
// later would pay more for reading it again than for keeping it.
inline constexpr int32_t kListingLoadsUpTo = 4096;

// Reads stored_size bytes as stored data and classifies them: an SG image
// when the SG test is asked for and they are more than 36 bytes of one, else
// stored data; read_block's failure when it fails. In listing mode, above
// kListingLoadsUpTo, the same result and failure without the block
// (looked_at): "メモリの割り当てに失敗しました" when the heap could not give
// the block, "ファイルの読み込みに失敗しました" when the input ends before its
// last byte or a read fails. The input's position is left anywhere.
Load read_stored(Heap& heap, ByteSource& input, int32_t stored_size, LoadMode mode, bool sg_test = true);

// The loaders' line for a decoder's failure.
Diagnostic decode_failure(DecodeStatus status);

}  // namespace varnex
