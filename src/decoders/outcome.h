// What a decoder made of its input. The decoders print nothing: the loaders
// turn a failure into its message, and varnex-tool keeps it as the reason.
#pragma once
#include <cstdint>

#include "base/block.h"

namespace varnex {

enum class DecodeStatus {
    accepted,          // the block holds the result
    declined,          // not larger than the stored entry: store it instead
    truncated,         // the input ends or fails before the end marker
    before_start,      // a reference reaches before the first output byte
    over_capacity,     // the output outgrows the decoders' block
    too_many_records,  // a frame-record list longer than a KT2 can count
    palette_changed,   // a record names another palette than it did a pass before
    tell_failed,       // the input's position cannot be taken
    seek_failed,       // the input cannot be positioned
    alloc_failed,      // the palette list cannot be had
};

struct Decoded {
    DecodeStatus status = DecodeStatus::declined;
    Block block;       // accepted only
    int32_t size = 0;  // bytes of the result, accepted only
};

inline bool failed(DecodeStatus s) { return s != DecodeStatus::accepted && s != DecodeStatus::declined; }

}  // namespace varnex
