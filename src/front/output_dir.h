// The output-directory argument, normalised the way both drivers use it.
#pragma once
#include <cstdint>
#include <string>

namespace varnex {

// Output drive: 0 when the directory names none, 1 to 26 for A to Z.
extern int16_t g_out_drive;

// Upper-cases the argument and appends a backslash unless it is empty, ends
// in one, or is a drive alone ("A:"). No argument (null) gives the empty
// text. Sets g_out_drive from the drive part; a drive part that is not a
// letter prints "ドライブ名が不正です" and gives false.
bool prepare_output_dir(const char* argument, std::string& directory);

}  // namespace varnex
