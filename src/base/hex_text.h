// Bytes as text that keeps them whole, whatever their character set.
#pragma once
#include <string>
#include <string_view>

namespace varnex {

// The bytes in lower-case hexadecimal, two digits each: the form that keeps
// any name or word whole beside a text reading that may not.
std::string hex_text(std::string_view bytes);

}  // namespace varnex
