// Data files (".DAT") and their index tables (".IDX"): 32-byte records, no
// header, no count; a remainder of fewer than 32 bytes is ignored.
//
// idx_entry:
//   0   name         21 bytes: the base name, up to the first space
//   21  ext          3 bytes: the extension without its full stop, up to
//                    the first space
//   24  offset       signed 32-bit little-endian, in the data file
//   28  stored_size  signed 32-bit little-endian
// A zero byte ends a text field as a space does; a field without either is
// taken whole. The texts keep their bytes and their case.
#pragma once
#include <cstdint>
#include <string>

#include "containers/entry_result.h"
#include "base/block.h"
#include "base/byte_source.h"

namespace varnex {

inline constexpr int32_t kIdxEntrySize = 32;
inline constexpr int32_t kIdxNameWidth = 21;
inline constexpr int32_t kIdxExtWidth = 3;

// The tables through which a data file is read in a run.
struct DataFileTables {
    const uint8_t* index_table = nullptr;  // the whole index table
    // The palette block once found; null during the search for it.
    const uint8_t* palette = nullptr;
};

// The offset and the stored size of record index.
int32_t index_entry_offset(const uint8_t* index_table, int32_t index);
int32_t index_entry_stored_size(const uint8_t* index_table, int32_t index);

// Base name and extension text (a full stop and 1 to 3 bytes, or empty) of
// record index of the table.
void index_entry_name(const uint8_t* index_table, int32_t index, std::string& name, std::string& extension);

// Loads and converts the entry of record index from the data file at path.
// An entry with the extension ".SGN" (any case) whose data is a valid kind N
// frame-record list is built into a KT2 sprite set. A failure carries its
// line. In listing mode stored data is looked at, not loaded (read_stored).
Load load_data_entry(const Reading& io, const DataFileTables& data, const std::string& path, int32_t index);

}  // namespace varnex
