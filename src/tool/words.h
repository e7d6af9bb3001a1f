// The tool's English words for what the core reports.
#pragma once
#include <string>

#include "diagnostics/reporter.h"

namespace varnex {

// A diagnostic in words: what failed, its subject and the system's reason.
// The subject is shown as the mode shows texts.
std::string diagnostic_words(const Diagnostic& d, TextMode mode);

}  // namespace varnex
