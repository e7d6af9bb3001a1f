#include "output/output_dir_argument.h"

#include "base/path_rule.h"
#include "base/sjis.h"

namespace varnex {
namespace {

// The DOS tool upper-cased every byte and took any last 0x5C for the
// separator, so a directory whose name ends in 表 (95 5C) lost its
// separator and one holding テ (83 65) became ウ (83 45), a directory that
// is not there. Here a double-byte character stays as it is, and only a
// backslash of its own ends the text.
std::string dos_directory_text(std::string_view argument, TextMode mode) {
    std::string text(argument);
    bool ends_in_separator = false;
    for (size_t i = 0; i < text.size();) {
        const size_t len = sjis_char_length(text, i, mode == TextMode::bytes);
        if (len == 1 && text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 32);
        ends_in_separator = len == 1 && text[i] == '\\';
        i += len;
    }
    const size_t n = text.size();
    if (n > 0 && !ends_in_separator && !(n == 2 && text.back() == ':')) text += '\\';
    return text;
}

}  // namespace

std::optional<std::string> prepare_output_dir(Reporter& reporter, std::optional<std::string_view> argument,
                                              TextMode text) {
    const std::string directory = argument ? dos_directory_text(*argument, text) : std::string();

    const std::string drive = split_path(directory, text).drive;
    if (drive.size() < 2) return directory;
    const int letter = static_cast<unsigned char>(upper_ascii(drive.substr(0, 1))[0]) - 64;
    if (letter < 1 || letter > 26) {
        reporter.notice(msg::bad_drive);
        return std::nullopt;
    }
    return directory;
}

}  // namespace varnex
