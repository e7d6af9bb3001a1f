/*
 * Takes paths apart by walking them one character at a time from the start, since a backslash byte
 * can only be judged by what precedes it. split_path gives owned parts, cut to length.
 * file_name_part and directory_part give uncut views into the caller's text, which must outlive
 * them, and together make up the whole path.
 */
#include "base/path_rule.h"

#include "base/sjis.h"

namespace varnex {

namespace {

// The first at most n bytes of text; in UTF-8, without a broken character.
std::string_view cut(std::string_view text, size_t n, TextMode mode) {
    // This return also keeps text[n], the first byte dropped, in range below. With n at 8 and a
    // three-byte character at bytes 6 to 8, the cut moves back to 6.
    if (text.size() <= n) return text;
    if (mode == TextMode::utf8)
        while (n > 0 && (static_cast<uint8_t>(text[n]) & 0xC0) == 0x80) --n;
    return text.substr(0, n);
}

}  // namespace

PathParts split_path(std::string_view path, TextMode text) {
    const bool pairs = text == TextMode::bytes;
    while (!path.empty() && path.front() == ' ') path.remove_prefix(1);

    PathParts parts;
    if (path.size() >= 2 && path[1] == ':') {
        parts.drive = std::string(path.substr(0, 2));
        path.remove_prefix(2);
    }

    // Last separator and last full stop after it, found on character starts.
    size_t component = 0;
    size_t dot = std::string_view::npos;
    for (size_t i = 0; i < path.size();) {
        const size_t len = sjis_char_length(path, i, pairs);
        if (is_separator_char(path, i, len)) {
            component = i + 1;
            // A full stop in a directory name is no extension: "a.b\c" gives base "c" and none.
            dot = std::string_view::npos;
        } else if (len == 1 && path[i] == '.') {
            dot = i;
        }
        i += len;
    }

    parts.directory = std::string(path.substr(0, component));
    const size_t base_end = dot == std::string_view::npos ? path.size() : dot;
    // The last full stop counts: "archive01.tar.gz" gives "archive0" and ".gz". The extension's 4
    // bytes include the stop, so ".jpeg" becomes ".jpe".
    parts.base = std::string(cut(path.substr(component, base_end - component), 8, text));
    if (dot != std::string_view::npos) parts.extension = std::string(cut(path.substr(dot), 4, text));
    return parts;
}

std::string_view file_name_part(std::string_view path, TextMode text) {
    const bool pairs = text == TextMode::bytes;
    // Leading spaces are not skipped here, unlike in split_path.
    size_t start = path.size() >= 2 && path[1] == ':' ? 2 : 0;
    for (size_t i = start; i < path.size();) {
        const size_t len = sjis_char_length(path, i, pairs);
        if (is_separator_char(path, i, len)) start = i + 1;
        i += len;
    }
    return path.substr(start);
}

std::string_view directory_part(std::string_view path, TextMode text) {
    return path.substr(0, path.size() - file_name_part(path, text).size());
}

std::string upper_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
}

}  // namespace varnex
