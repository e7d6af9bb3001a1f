/*
 * Makes index records whose names read back unchanged. index_name_of splits and checks a file
 * name, put_index_entry writes a whole record from its result, and put_index_place rewrites the
 * last 8 bytes alone. The writers check no lengths, so the texts should come from index_name_of.
 */
#include "containers/index_records.h"

#include <cstring>

#include "base/byte_order.h"
#include "containers/data_file.h"

namespace varnex {
namespace {

constexpr size_t kNameField = kIdxNameWidth;
constexpr size_t kExtField = kIdxExtWidth;

// The length 2 keeps the zero byte in the set; without it the literal would end there and only
// spaces be found.
bool holds_an_end(std::string_view text) { return text.find_first_of(std::string_view(" \0", 2)) != text.npos; }

}  // namespace

std::optional<IndexName> index_name_of(std::string_view file_name) {
    // "A.B.C" splits into "A.B" and "C"; without a full stop, substr with npos takes the whole
    // name.
    const size_t dot = file_name.rfind('.');
    IndexName parts;
    parts.name = std::string(file_name.substr(0, dot));
    if (dot != std::string_view::npos) {
        parts.ext = std::string(file_name.substr(dot + 1));
        // "A." would read back as "A", so it is refused.
        if (parts.ext.empty()) return std::nullopt;
    }
    if (parts.name.size() > kNameField || parts.ext.size() > kExtField || holds_an_end(parts.name) ||
        holds_an_end(parts.ext))
        return std::nullopt;
    return parts;
}

void put_index_entry(uint8_t* record, const IndexName& name, int32_t offset, int32_t stored_size) {
    // Padding goes first, so a text shorter than its field is already followed by a space.
    std::memset(record, ' ', kNameField + kExtField);
    std::memcpy(record, name.name.data(), name.name.size());
    std::memcpy(record + kNameField, name.ext.data(), name.ext.size());
    put_index_place(record, offset, stored_size);
}

void put_index_place(uint8_t* record, int32_t offset, int32_t stored_size) {
    write_le32(record + 24, static_cast<uint32_t>(offset));
    write_le32(record + 28, static_cast<uint32_t>(stored_size));
}

}  // namespace varnex
