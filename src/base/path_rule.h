// How drive, directory, base name and extension are taken from a path, and
// how a text is upper-cased. The rule is the DOS one, aware of Shift-JIS
// double-byte characters, on paths of any length.
#pragma once
#include <string>
#include <string_view>

#include "base/text_mode.h"

namespace varnex {

struct PathParts {
    std::string drive;      // the first two characters when the second is a colon, else empty
    std::string directory;  // up to and including the last separator
    std::string base;       // the last component before its extension, at most 8 bytes
    std::string extension;  // from the last full stop on, at most 4 bytes; empty without one
};

// Spaces at the start are skipped. Backslash and slash separate, except a
// backslash that is the second byte of a double-byte character. A path of
// the host's own character set (UTF-8 mode) has no double-byte characters,
// and its cuts never split a character.
PathParts split_path(std::string_view path, TextMode text = TextMode::bytes);

// The last component of a path, whole (no cut): the file's own name, after
// the drive part and the last separator.
std::string_view file_name_part(std::string_view path, TextMode text = TextMode::bytes);

// What comes before the file's name: the drive part and the directories,
// the last separator included ("" for a name alone).
std::string_view directory_part(std::string_view path, TextMode text = TextMode::bytes);

// Bytes a to z become A to Z; every other byte stays (no account is taken of
// double-byte characters).
std::string upper_ascii(std::string_view text);

}  // namespace varnex
