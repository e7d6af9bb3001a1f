// The absolute path of an existing file, as the work folder's manifest
// keeps its base files: found again from any current directory.
#pragma once
#include <string>

namespace varnex {

// host_path made absolute, with links and "." and ".." resolved; false
// with errno when it names no file.
bool absolute_path(const std::string& host_path, std::string& absolute);

}  // namespace varnex
