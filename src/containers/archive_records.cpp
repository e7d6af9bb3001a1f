/*
 * Checks a directory record's ranges and writes it in place; put_dir_entry tests nothing itself,
 * so fits_dir_entry must have passed.
 */
#include "containers/archive_records.h"

#include "base/byte_order.h"

namespace varnex {

bool fits_dir_entry(const DirEntry& entry) {
    // The fields are signed, so negative values need their own test before the casts to unsigned.
    return entry.offset >= 0 && entry.offset <= kMaxArchiveField && entry.stored_size >= 0 &&
           entry.stored_size <= kMaxArchiveField;
}

void put_dir_entry(uint8_t* directory, int32_t index, const DirEntry& entry) {
    uint8_t* r = directory + kDirEntrySize * index;
    r[0] = entry.group;
    write_be24(r + 1, static_cast<uint32_t>(entry.offset));
    r[4] = entry.kind;
    write_be24(r + 5, static_cast<uint32_t>(entry.stored_size));
}

}  // namespace varnex
