// The write side of an archive's directory (layout: archive.h): a record
// put back in its place, the inverse of dir_entry_at.
#pragma once
#include <cstdint>

#include "containers/archive.h"

namespace varnex {

// Whether each field fits its record: offset and stored_size 0 to
// kMaxArchiveField.
bool fits_dir_entry(const DirEntry& entry);

// Writes entry as record index of the directory (8 * index + 8 bytes must
// lie inside it); the fields must fit.
void put_dir_entry(uint8_t* directory, int32_t index, const DirEntry& entry);

}  // namespace varnex
