// The two conversions: every selected entry of a container written as a
// file of its own, with a progress line each. Each returns the exit status,
// 0 when every entry was written, 1 at the first failure (reported).
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "drivers/run_context.h"

namespace varnex {

// control and conversion: the archives' paths; control_group: the group
// number of the control archive's extension.
int convert_archive_pair(const RunContext& run, const std::string& control, const std::string& conversion,
                         std::optional<std::string> output_dir, uint8_t control_group);

int convert_data_file(const RunContext& run, const std::string& data_file, std::optional<std::string> output_dir);

}  // namespace varnex
