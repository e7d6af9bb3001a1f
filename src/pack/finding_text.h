// What pack found, in English: the same words in the tool's lines and in
// the library's refusals.
#pragma once
#include <string>

#include "pack/findings.h"

namespace varnex {

// A subject as the mode shows texts from outside.
std::string shown_subject(const Subject& s, TextMode mode);

// The finding's subject, its reason with each "%s" replaced by its name,
// and the converter's reason after them, without a program's prefix.
std::string finding_text(const Finding& f, TextMode mode);

}  // namespace varnex
