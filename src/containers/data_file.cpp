/*
 * Reads index records and loads the data-file entry that one describes. load_data_entry takes
 * place and extension from the record, scans the data for a frame-record list, then builds a
 * sprite set or falls back to read_stored. Scan, decoder and fallback share one input, so it is
 * positioned at the entry again before each.
 */
#include "containers/data_file.h"

#include "base/byte_order.h"
#include "base/path_rule.h"
#include "containers/entry_stream.h"
#include "decoders/probes.h"
#include "decoders/sprite_set.h"

namespace varnex {
namespace {

const uint8_t* record_at(const uint8_t* table, int32_t index) {
    // Widened before multiplying, so a large index does not overflow 32 bits; a negative one must
    // not come here.
    return table + static_cast<size_t>(kIdxEntrySize) * static_cast<size_t>(index);
}

// The bytes of a text field up to its first space or zero byte.
std::string field_text(const uint8_t* field, int32_t width) {
    int32_t n = 0;
    while (n < width && field[n] != ' ' && field[n] != 0) ++n;
    // The length is explicit because a full field has no end byte: a 21-byte name would otherwise
    // run on into the extension.
    return std::string(reinterpret_cast<const char*>(field), static_cast<size_t>(n));
}

std::string extension_text(const uint8_t* record) {
    const std::string ext = field_text(record + kIdxNameWidth, kIdxExtWidth);
    // An empty extension stays empty, so that no lone full stop is handed out.
    return ext.empty() ? ext : "." + ext;
}

}  // namespace

int32_t index_entry_offset(const uint8_t* index_table, int32_t index) {
    return read_le32(record_at(index_table, index) + 24);
}

int32_t index_entry_stored_size(const uint8_t* index_table, int32_t index) {
    return read_le32(record_at(index_table, index) + 28);
}

void index_entry_name(const uint8_t* index_table, int32_t index, std::string& name, std::string& extension) {
    const uint8_t* record = record_at(index_table, index);
    name = field_text(record, kIdxNameWidth);
    extension = extension_text(record);
}

Load load_data_entry(const Reading& io, const DataFileTables& data, const std::string& path, int32_t index) {
    const uint8_t* record = record_at(data.index_table, index);
    const int32_t offset = index_entry_offset(data.index_table, index);
    const int32_t stored_size = index_entry_stored_size(data.index_table, index);
    const bool sgn = upper_ascii(extension_text(record)) == ".SGN";

    EntryStream in(io.files);
    if (auto why = in.open(path)) return failed_load(std::move(*why));
    if (auto why = in.seek(offset)) return failed_load(std::move(*why));
    ByteSource& input = in.input();
    // Scanned whatever the extension, so a read error here fails entries that are not .SGN too.
    const FrameScan list = scan_frame_records(input, kKindN);
    if (list == FrameScan::read_error) return failed_load(diagnostic_of(msg::data_read_failed));
    if (auto why = in.seek(offset)) return failed_load(std::move(*why));

    if (list == FrameScan::list && sgn) {
        // An index record has no kind byte, so the kind is fixed at N for both the scan and the
        // decoder.
        Decoded d = build_sprite_set(io.heap, input, kKindN, stored_size, data.palette);
        if (failed(d.status)) return failed_load(decode_failure(d.status));
        // Declined means the set came out no larger than the stored entry. The decoder has used
        // the input, hence the seek; false leaves out the SG test, so the result is plain stored
        // data.
        if (d.status == DecodeStatus::declined) {
            if (auto why = in.seek(offset)) return failed_load(std::move(*why));
            return read_stored(io.heap, input, stored_size, io.mode, false);
        }
        return loaded(EntryResult::sprite_set, std::move(d.block), d.size);
    }
    return read_stored(io.heap, input, stored_size, io.mode);
}

}  // namespace varnex
