// Names from container data never drive the terminal.
#pragma once
#include <string>
#include <string_view>

namespace varnex {

// The text with each control byte (below 0x20, or 0x7F) shown as '?'; the
// byte count stays, so columns line up as with the raw name.
std::string printable(std::string_view text);

}  // namespace varnex
