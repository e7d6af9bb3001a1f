#include "containers/entry_stream.h"

#include "containers/region_loader.h"
#include "decoders/probes.h"

namespace varnex {

std::optional<Diagnostic> EntryStream::open(const std::string& path) {
    source_ = files_.open(path);
    if (source_ == nullptr) return diagnostic_of(msg::open_failed, path);
    return std::nullopt;
}

std::optional<Diagnostic> EntryStream::seek(int32_t offset) {
    if (!source_->seek(offset)) return diagnostic_of(msg::seek_failed);
    return std::nullopt;
}

namespace {

// What read_block would decide, without the block: the heap's answer for
// its size (the budget less the bytes in use), then whether the input holds
// every byte up to the last (a piece would come back short otherwise). A
// read error between the first bytes and the last is not seen.
Load look_at_stored(const Heap& heap, ByteSource& input, int32_t stored_size, bool sg_test) {
    if (stored_size <= 0 || static_cast<uint32_t>(stored_size) > free_heap_figure(heap))
        return failed_load(diagnostic_of(msg::alloc_failed));
    const int64_t start = input.tell();
    // Only the SG test reads the head: its first 4 bytes.
    uint8_t head[4] = {};
    const bool probed = sg_test && stored_size > kSgProbeMinimum;
    uint8_t last = 0;
    if (start < 0 || (probed && input.read(head, sizeof head) != sizeof head) ||
        !input.seek(start + stored_size - 1) || input.read(&last, 1) != 1)
        return failed_load(diagnostic_of(msg::block_read_failed));
    Load looked;
    looked.result = probed && is_sgd_image(head) ? EntryResult::sg_image : EntryResult::stored;
    looked.size = stored_size;
    looked.looked_at = true;
    return looked;
}

}  // namespace

Load read_stored(Heap& heap, ByteSource& input, int32_t stored_size, LoadMode mode, bool sg_test) {
    if (mode == LoadMode::listing && stored_size > kListingLoadsUpTo)
        return look_at_stored(heap, input, stored_size, sg_test);
    Load stored = read_block(heap, input, stored_size);
    if (stored.failed()) return stored;
    if (sg_test && stored_size > kSgProbeMinimum && is_sgd_image(stored.block.data()))
        stored.result = EntryResult::sg_image;
    return stored;
}

namespace {

Diagnostic with_detail(const Message& m, const char* detail) {
    Diagnostic d = diagnostic_of(m);
    d.detail = detail;
    return d;
}

}  // namespace

Diagnostic decode_failure(DecodeStatus status) {
    switch (status) {
        case DecodeStatus::over_capacity:
            return with_detail(msg::expand_capacity, "the output outgrows the decoders' block");
        case DecodeStatus::too_many_records:
            return with_detail(msg::expand_capacity, "the frame-record list has more than 65535 records");
        case DecodeStatus::tell_failed: return diagnostic_of(msg::tell_failed);
        case DecodeStatus::seek_failed: return diagnostic_of(msg::seek_failed);
        case DecodeStatus::alloc_failed: return diagnostic_of(msg::alloc_failed);
        // The input ending early, a reference into nothing and a record
        // that changed all read as data that cannot be read.
        case DecodeStatus::truncated:
            return with_detail(msg::data_read_failed, "the stream ends before its end marker");
        case DecodeStatus::before_start:
            return with_detail(msg::data_read_failed, "a reference reaches before the first output byte");
        case DecodeStatus::palette_changed:
            return with_detail(msg::data_read_failed, "a record changed between the passes over the list");
        case DecodeStatus::accepted:
        case DecodeStatus::declined: break;
    }
    // Not a failure: no caller asks for its line.
    return diagnostic_of(msg::data_read_failed);
}

}  // namespace varnex
