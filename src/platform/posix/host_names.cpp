#include "platform/host_names.h"

namespace varnex {

// A POSIX name is any bytes but '/' and NUL, and those leave the directory
// or end the name: the output rule refuses them already.
bool platform_refuses_name(std::string_view) { return false; }

}  // namespace varnex
