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

#include "platform/block.h"

namespace varnex {

inline constexpr int32_t kDirEntrySize = 8;

// Directory size of both archives of the pair, 1024 or 2048.
extern int16_t g_dir_bytes;
// Shared-directory mode: both archives are read through the control
// archive's directory, which g_shared_dir then points at.
extern int16_t g_gr_mode;
extern const uint8_t* g_shared_dir;

// Group number of an archive extension's letter: the upper-cased character
// minus 65, modulo 256 (A to Z give 0 to 25).
uint8_t group_number(char letter);

struct DirEntry {
    uint8_t group;
    int32_t offset;
    uint8_t kind;
    int32_t stored_size;
};

// Record index of a directory (8 * index must lie inside it).
DirEntry dir_entry_at(const uint8_t* directory, int32_t index);

// Loads and converts the entry of record index (0 to g_dir_bytes / 8 - 1)
// of the archive at path, through g_shared_dir when it is set, else through
// the archive's own directory. On success sets block and size and returns
//   0 stored data, 1 SG image, 2 KT2 sprite set;
// -1 on failure, reported once, except for an empty record (kind 0), which
// is refused silently.
int load_archive_entry(const std::string& path, int32_t index, Block& block, int32_t& size);

}  // namespace varnex
