// The patterns of unpack's --include: '*' stands for any characters, '?'
// for one, every other character for itself; ASCII letters match without
// regard to case, as the DOS names do. A double-byte character (Shift-JIS
// in bytes mode, UTF-8 otherwise) is one character.
#pragma once
#include <string_view>

#include "platform/text.h"

namespace varnex {

bool glob_matches(std::string_view pattern, std::string_view name, TextMode mode);

}  // namespace varnex
