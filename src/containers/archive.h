// Archives (".xGK"): a directory of 8-byte records at the start of the file,
// 1024 or 2048 bytes of it; the data of each entry where its record says.
//
// dir_entry:
//   0  group        the group number of the archive that holds the data
//   1  offset       24-bit big-endian, from the start of the archive
//   4  kind         0 empty; "F" type F stream; "E", "M", "N" maybe a
//                   frame-record list; anything else stored data
//   5  stored_size  24-bit big-endian
#pragma once
#include <cstdint>
#include <string>

#include "containers/entry_result.h"
#include "base/block.h"
#include "base/byte_source.h"

namespace varnex {

inline constexpr int32_t kDirEntrySize = 8;

// The tables through which the archives of a pair are read in a run.
struct ArchiveTables {
    int32_t dir_bytes = 2048;  // directory size of both archives, 1024 or 2048
    // The control archive's directory, through which both archives are read
    // (the conversion archive named GR); null when each has its own.
    const uint8_t* shared_dir = nullptr;
    // The palette block once found; null during the search for it.
    const uint8_t* palette = nullptr;
};

// Group number of an archive extension's letter: the upper-cased character
// minus 65, modulo 256 (A to Z give 0 to 25).
uint8_t group_number(char letter);

// The letter of a group number, its inverse: the byte group + 65, modulo 256.
char group_letter(uint8_t group);

// Whether an entry of this kind may hold a frame-record list that becomes a
// KT2 sprite set: kinds E and M, and N unless the directory is shared.
bool kind_holds_frame_list(uint8_t kind, bool shared_directory);

// The 24-bit offset and size fields of a directory record.
inline constexpr int32_t kMaxArchiveField = 0xFFFFFF;

struct DirEntry {
    uint8_t group;
    int32_t offset;
    uint8_t kind;
    int32_t stored_size;
};

// Record index of a directory (8 * index must lie inside it).
DirEntry dir_entry_at(const uint8_t* directory, int32_t index);

// Loads and converts the entry of record index (0 to dir_bytes / 8 - 1) of
// the archive at path, through the shared directory when there is one, else
// through the archive's own directory, read for this entry. A failure
// carries its line, except for an empty record (kind 0), which is refused
// silently. In listing mode stored data is looked at, not loaded
// (read_stored).
Load load_archive_entry(const Reading& io, const ArchiveTables& archives, const std::string& path,
                        int32_t index);

}  // namespace varnex
