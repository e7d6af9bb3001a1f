#include "containers/data_file.h"

#include "containers/entry_result.h"
#include "containers/entry_stream.h"
#include "containers/region_loader.h"
#include "decoders/probes.h"
#include "decoders/sprite_set.h"
#include "platform/path_rule.h"
#include "platform/byte_order.h"

namespace varnex {

const uint8_t* g_index_table = nullptr;

namespace {

constexpr int32_t kNameField = 21;
constexpr int32_t kExtField = 3;

// The bytes of a text field up to its first space or zero byte.
std::string field_text(const uint8_t* field, int32_t width) {
    int32_t n = 0;
    while (n < width && field[n] != ' ' && field[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(field), static_cast<size_t>(n));
}

std::string extension_text(const uint8_t* record) {
    const std::string ext = field_text(record + kNameField, kExtField);
    return ext.empty() ? ext : "." + ext;
}

}  // namespace

void index_entry_name(std::string& name, std::string& extension, int32_t index) {
    const uint8_t* record = g_index_table + static_cast<size_t>(kIdxEntrySize) * static_cast<size_t>(index);
    name = field_text(record, kNameField);
    extension = extension_text(record);
}

int load_data_entry(const std::string& path, int32_t index, Block& block, int32_t& size) {
    const uint8_t* record = g_index_table + static_cast<size_t>(kIdxEntrySize) * static_cast<size_t>(index);
    const int32_t offset = read_le32(record + 24);
    const int32_t stored_size = read_le32(record + 28);
    const bool sgn = upper_ascii(extension_text(record)) == ".SGN";

    EntryStream in;
    if (!in.open(path)) return kEntryFailed;
    if (!in.seek(offset)) return kEntryFailed;
    FILE* f = in.get();
    const int list = scan_frame_records(f, kKindN);
    if (list < 0) return kEntryFailed;
    if (!in.seek(offset)) return kEntryFailed;

    if (list == 1 && sgn) {
        int32_t built = 0;
        Block out = build_sprite_set(f, kKindN, stored_size, built);
        if (built < 0) return kEntryFailed;
        if (built == 0) {
            if (!in.seek(offset)) return kEntryFailed;
            return read_stored(f, stored_size, block, size, false);
        }
        block = std::move(out);
        size = built;
        return kEntrySpriteSet;
    }
    return read_stored(f, stored_size, block, size);
}

}  // namespace varnex
