#include "containers/entry_stream.h"

#include "containers/region_loader.h"
#include "decoders/probes.h"

namespace varnex {

bool EntryStream::open(const std::string& path) {
    source_ = io_.files.open(path);
    if (source_ == nullptr) {
        report(io_.reporter, msg::open_failed, path);
        return false;
    }
    return true;
}

bool EntryStream::seek(int32_t offset) {
    if (!source_->seek(offset)) {
        report(io_.reporter, msg::seek_failed);
        return false;
    }
    return true;
}

EntryResult read_stored(const Reading& io, ByteSource& input, int32_t stored_size, Block& block, int32_t& size,
                        bool sg_test) {
    Block stored = read_block(io.heap, io.reporter, input, stored_size);
    if (!stored) return EntryResult::failed;
    const bool sg = sg_test && stored_size > kSgProbeMinimum && is_sgd_image(stored.data());
    block = std::move(stored);
    size = stored_size;
    return sg ? EntryResult::sg_image : EntryResult::stored;
}

namespace {

void report_with_detail(Reporter& reporter, const Message& m, const char* detail) {
    Diagnostic d{&m, {}, 0, 0, std::string::npos, detail};
    reporter.diagnostic(d);
}

}  // namespace

void report_decode_failure(Reporter& reporter, DecodeStatus status) {
    switch (status) {
        case DecodeStatus::over_capacity:
            report_with_detail(reporter, msg::expand_capacity, "the output outgrows the decoders' block");
            return;
        case DecodeStatus::too_many_records:
            report_with_detail(reporter, msg::expand_capacity, "the frame-record list has more than 65535 records");
            return;
        case DecodeStatus::tell_failed: report(reporter, msg::tell_failed); return;
        case DecodeStatus::seek_failed: report(reporter, msg::seek_failed); return;
        case DecodeStatus::alloc_failed: report(reporter, msg::alloc_failed); return;
        // The input ending early, a reference into nothing and a record
        // that changed all read as data that cannot be read.
        case DecodeStatus::truncated:
            report_with_detail(reporter, msg::data_read_failed, "the stream ends before its end marker");
            return;
        case DecodeStatus::before_start:
            report_with_detail(reporter, msg::data_read_failed, "a reference reaches before the first output byte");
            return;
        case DecodeStatus::palette_changed:
            report_with_detail(reporter, msg::data_read_failed, "a record changed between the passes over the list");
            return;
        case DecodeStatus::accepted:
        case DecodeStatus::declined: return;
    }
}

}  // namespace varnex
