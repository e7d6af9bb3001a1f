// The write side of an index table (layout: data_file.h): a record made
// from a name and its place, the inverse of index_entry_name and of the
// offset and size reads.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varnex {

// A file name taken apart into the index's two text fields: the base name
// before its last full stop and the extension after it (no full stop: no
// extension).
struct IndexName {
    std::string name;
    std::string ext;  // without its full stop
};

// The fields of a name that a record can hold so that index_entry_name
// gives the name back: at most 21 bytes of base name and 3 of extension,
// neither with a space or a zero byte, and no full stop at the end. None
// when it cannot be held.
std::optional<IndexName> index_name_of(std::string_view file_name);

// Writes a whole record: the fields padded with spaces, the offset and the
// stored size little-endian.
void put_index_entry(uint8_t* record, const IndexName& name, int32_t offset, int32_t stored_size);

// Changes the offset and the stored size of a record, its texts kept.
void put_index_place(uint8_t* record, int32_t offset, int32_t stored_size);

}  // namespace varnex
