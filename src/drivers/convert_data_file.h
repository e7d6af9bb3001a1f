#pragma once

namespace varnex {

// Data-file mode: argv[1] the data file, argv[2] the output directory when
// argc is 3. Returns the exit status, 0 or 1.
int convert_data_file(int argc, char** argv);

}  // namespace varnex
