// Names that the host's file systems cannot hold, beyond those that would
// leave the output directory: they are refused as unsafe before anything is
// deleted, so that a run never removes an old file it cannot replace.
#pragma once
#include <string_view>

namespace varnex {

// Whether this host refuses name (a DOS name, Shift-JIS bytes) as a file
// name. POSIX refuses none; Windows refuses those of windows_refuses_name
// (windows_names.h).
bool platform_refuses_name(std::string_view name);

}  // namespace varnex
