// Directories by host path, for a front end that reads a directory of files
// as they are (names as the host spells them; their bytes: mapped_file.h),
// and the identity of a directory, which no spelling of its path decides.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace varnex {

// The names of the regular files of the directory at host_dir, sorted by
// their bytes; other entries (directories, links to nothing, devices) are
// left out. false with errno when the directory cannot be read.
bool list_regular_files(const std::string& host_dir, std::vector<std::string>& names);

// The device and inode of the directory at host_dir (followed through
// links); false with errno when it is none.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};
bool directory_identity(const std::string& host_dir, FileIdentity& identity);

}  // namespace varnex
