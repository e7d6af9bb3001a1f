// Writing one result file into the output directory.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace varnex {

// Whether a file name would leave the output directory or name it: empty,
// ".", "..", or holding '/', ':' or a backslash that is not the second byte
// of a Shift-JIS character.
bool is_unsafe_output_name(std::string_view name);

// -1 when the free space of the output directory's file system cannot be
// measured, 0 when it has at least size free bytes, 1 when it has fewer.
int check_output_space(std::string_view directory, int32_t size);

// Writes size bytes of block as directory + name (the directory text is
// empty or ends in "\" or ":"), after deleting any old file of that name and
// making sure there is room, with the disk-swap prompt while there is not.
// Returns 1 when the file is written and closed, 0 after printing why not:
// an unsafe name, a failed deletion, creation or write, free space that
// cannot be measured, or the user stopping at the prompt (N, n, Ctrl-C, or
// the end of standard input).
int write_output_file(const std::string& directory, const std::string& name, const uint8_t* block,
                      int32_t size);

}  // namespace varnex
