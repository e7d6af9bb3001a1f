// Free space of the file system that holds the output directory.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace varnex {

// Free bytes in the file system that holds host_dir (an existing directory),
// or -1 when that cannot be measured.
using FreeSpaceQuery = int64_t (*)(const std::string& host_dir);

// Measures the output directory given as DOS text (empty: the current
// directory), or its nearest existing ancestor when it does not exist yet.
int64_t output_free_space(std::string_view dos_dir);

// The statvfs measure: available blocks times the fragment size, in 64 bits.
int64_t statvfs_free_space(const std::string& host_dir);

// Replaces the measure (tests give their own figures); null restores statvfs.
void set_free_space_query(FreeSpaceQuery query);

}  // namespace varnex
