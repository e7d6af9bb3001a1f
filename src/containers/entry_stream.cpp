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

Load read_stored(Heap& heap, ByteSource& input, int32_t stored_size, bool sg_test) {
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
