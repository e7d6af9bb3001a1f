// The core's diagnostics in English, for the front ends that speak it
// (varnex-tool, pack, a library): the same text wherever the same failure
// is told.
#pragma once
#include <string>

#include "diagnostics/reporter.h"

namespace varnex {

// A diagnostic in English, without a program's prefix or a newline: the
// message's English text, what exactly went wrong where the message
// covers several faults, its subject (in the text's place for it, else
// in brackets after it) shown as the mode shows texts, and for a system
// error the C library's text of it.
std::string english_text(const Diagnostic& d, TextMode mode);

}  // namespace varnex
