// The program names every file by a DOS path text (drive part, backslashes,
// any case). Each file operation maps that text to a host path at the last
// moment, so that messages can always show the text the program formed.
#pragma once
#include <string>
#include <string_view>

#include "base/text_mode.h"

namespace varnex {

// The DOS text as a host path spelled as given: a leading drive part "X:"
// dropped, each separator a '/' (the second byte of a double-byte
// character, which may be 0x5C, stays inside its component).
// A text of the host's own character set (TextMode::utf8) is split at every
// separator byte, here and below.
std::string spelled_as_given(std::string_view dos_path, TextMode text = TextMode::bytes);

// Maps a DOS path text to a host path: spelled as given, except that each
// component that does not exist as spelled takes the spelling of an entry of
// its parent directory that matches it with ASCII letters compared without
// case, when there is one (the smallest such spelling, so that the choice
// does not depend on the order of the directory).
std::string host_path(std::string_view dos_path, TextMode text = TextMode::bytes);

// The spelling of an entry of the directory at host_dir ("" for the current
// one) that equals name but for the case of its ASCII letters, the smallest
// when there are several; false when there is none.
bool find_case_variant(const std::string& host_dir, std::string_view name, std::string& found,
                       TextMode text = TextMode::bytes);

}  // namespace varnex
