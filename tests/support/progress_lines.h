// The progress line the program writes to standard output for each file it
// writes: the name padded to 15 columns, then the size written, or the
// stored size and the size written when the entry was expanded or built.
#pragma once
#include <cstddef>
#include <string>

namespace varnex::test {

std::string line(const std::string& name, size_t size);
std::string line(const std::string& name, size_t stored, size_t written);

}  // namespace varnex::test
