/*
 * Passes each name to the shared Windows name rules and returns their verdict.
 */
#include "platform/host_names.h"

#include "platform/windows_names.h"

namespace varnex {

bool platform_refuses_name(std::string_view name) { return windows_refuses_name(name); }

}  // namespace varnex
