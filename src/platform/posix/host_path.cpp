/*
 * Maps a DOS text to a host path. components splits it, spelled_as_given joins the parts with '/',
 * and host_path returns that spelling when it exists; otherwise it walks the parts from the left
 * and lets find_case_variant replace those that exist only in another case.
 */
#include "platform/host_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <vector>

#include "base/folded_names.h"
#include "base/sjis.h"

namespace varnex {
namespace {

// lstat does not follow links, so a dangling link counts as existing.
bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// The components of a DOS text, split at its separators.
std::vector<std::string> components(std::string_view dos, TextMode text) {
    if (dos.size() >= 2 && dos[1] == ':') dos.remove_prefix(2);
    // Starts with one empty part, so a leading separator leaves that part empty and the joined
    // path begins with '/'.
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < dos.size();) {
        // Steps by whole characters: the second byte of a double-byte character can equal a
        // backslash and must not split the name.
        const size_t len = sjis_char_length(dos, i, text == TextMode::bytes);
        if (is_separator_char(dos, i, len))
            parts.emplace_back();
        else
            parts.back().append(dos.substr(i, len));
        i += len;
    }
    return parts;
}

}  // namespace

std::string spelled_as_given(std::string_view dos, TextMode text) {
    std::string out;
    const std::vector<std::string> parts = components(dos, text);
    for (size_t k = 0; k < parts.size(); ++k) {
        if (k > 0) out += '/';
        out += parts[k];
    }
    return out;
}

bool find_case_variant(const std::string& host_dir, std::string_view name, std::string& found, TextMode text) {
    DIR* d = ::opendir(host_dir.empty() ? "." : host_dir.c_str());
    if (d == nullptr) return false;
    const std::string key = fold_name(name, text);
    bool any = false;
    while (const dirent* e = ::readdir(d)) {
        if (fold_name(e->d_name, text) != key) continue;
        // Among several matches the smallest by bytes wins, whatever order readdir gives: "README"
        // before "Readme".
        if (!any || found > e->d_name) found = e->d_name;
        any = true;
    }
    ::closedir(d);
    return any;
}

std::string host_path(std::string_view dos, TextMode text) {
    const std::string as_given = spelled_as_given(dos, text);
    if (exists(as_given)) return as_given;

    const std::vector<std::string> parts = components(dos, text);
    std::string out;
    bool resolving = true;  // false once a component is missing: nothing below it exists
    for (size_t k = 0; k < parts.size(); ++k) {
        const std::string& part = parts[k];
        if (k > 0) out += '/';
        if (part.empty() || part == "." || part == ".." || !resolving) {
            out += part;
            continue;
        }
        std::string spelling;
        // The exact spelling goes first, even where another entry differs only in case. out
        // already ends in '/', or is empty for a first relative part, which find_case_variant
        // searches as ".".
        if (exists(out + part)) {
            out += part;
        } else if (find_case_variant(out, part, spelling, text)) {
            out += spelling;
        } else {
            out += part;
            resolving = false;
        }
    }
    return out;
}

}  // namespace varnex
