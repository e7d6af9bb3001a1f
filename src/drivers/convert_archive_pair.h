#pragma once
#include <cstdint>

namespace varnex {

// Archive-pair mode: argv[1] the control archive, argv[2] the conversion
// archive, argv[3] the output directory when argc is 4. control_group is the
// control archive's group number. Returns the exit status, 0 or 1.
int convert_archive_pair(int argc, char** argv, uint8_t control_group);

}  // namespace varnex
