// Independent decoders written from the formats alone: what the program must
// produce for any bytes. They are the oracles of the fuzz targets and of the
// tests, and the byte-at-a-time baseline of the decode benchmark, so that
// all of them hold the program to one reading of the formats.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace varnex::test {

using Bytes = std::vector<uint8_t>;
using Span = std::span<const uint8_t>;

// The SG image header test on 4 bytes.
bool sg_header(const uint8_t* b);

// Expansion of the type F stream in in, or nothing when the stream is
// broken (ends early, reaches before the first byte) or outgrows capacity.
std::optional<Bytes> expand_type_f_reference(Span in, size_t capacity);

// 1 when in begins with a valid frame-record list (6-byte records when
// prefixed), else 0; position is where the scan stops reading.
int scan_frame_records_reference(Span in, bool prefixed, size_t* position = nullptr);

// The KT2 set built from in, or nothing when the list or the plane stream
// is broken or the set outgrows capacity. palette may be null.
std::optional<Bytes> build_sprite_set_reference(Span in, uint8_t kind, const uint8_t* palette,
                                                size_t capacity);

// What an entry loader hands out.
struct Entry {
    int result = -1;  // -1 failed, 0 stored, 1 SG image, 2 KT2 set
    Bytes bytes;
};

// The stored-data fallback: stored_size bytes from offset of file.
Entry stored_entry(Span file, int64_t offset, int32_t stored_size, uint32_t heap_budget, bool sg_test);

}  // namespace varnex::test
