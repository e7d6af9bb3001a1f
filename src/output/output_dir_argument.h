// The output-directory argument, normalised the way both drivers use it.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "diagnostics/reporter.h"

namespace varnex {

// Upper-cases the argument's single-byte letters and appends a backslash
// unless it is empty, ends in a separator backslash, or is a drive alone
// ("A:"). No argument gives the empty text. A drive part that is not a
// letter A to Z is noticed as "ドライブ名が不正です" and gives no text. (The
// drive itself is measured through the directory.) In bytes mode the
// argument is a DOS text, whose double-byte characters stay whole (a text
// of the host's own character set has none).
std::optional<std::string> prepare_output_dir(Reporter& reporter, std::optional<std::string_view> argument,
                                              TextMode text = TextMode::bytes);

}  // namespace varnex
