// Free space of the file system that holds the output directory.
#pragma once
#include <cstdint>
#include <string>

namespace varnex {

// Free bytes in the file system that holds host_dir (an existing directory),
// or -1 when that cannot be measured. Front ends and tests may give their own.
using FreeSpaceQuery = int64_t (*)(const std::string& host_dir);

// The statvfs measure: available blocks times the fragment size, in 64 bits.
int64_t statvfs_free_space(const std::string& host_dir);

// The directory itself when it exists, else the nearest ancestor that does;
// for a relative path that runs out, the current directory (".").
std::string nearest_existing_dir(std::string host_dir);

}  // namespace varnex
