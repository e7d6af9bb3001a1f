#include "platform/host_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "platform/sjis.h"

namespace varnex {
namespace {

bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Equal when only the case of single-byte ASCII letters differs. The bytes of
// a double-byte character must match exactly: its second byte may look like
// a letter (テ is 0x83 0x65, ウ is 0x83 0x45), and folding it would take one
// name for another.
bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size();) {
        const size_t len = sjis_char_length(a, i);
        if (len != sjis_char_length(b, i)) return false;
        if (len == 2 ? a.compare(i, 2, b, i, 2) != 0 : ascii_lower(a[i]) != ascii_lower(b[i])) return false;
        i += len;
    }
    return true;
}

// The spelling of an entry of dir that equals name without regard to ASCII
// case; the smallest such spelling when there are several, so that the
// choice does not depend on the order of the directory.
bool find_case_insensitive(const std::string& dir, const std::string& name, std::string& found) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) return false;
    bool any = false;
    while (const dirent* e = ::readdir(d)) {
        if (!same_ignoring_case(e->d_name, name)) continue;
        if (!any || found > e->d_name) found = e->d_name;
        any = true;
    }
    ::closedir(d);
    return any;
}

}  // namespace

std::string host_path(std::string_view dos) {
    if (dos.size() >= 2 && dos[1] == ':') dos.remove_prefix(2);

    // Split at separators, keeping the second byte of a double-byte
    // character (which may be 0x5C) inside its component.
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < dos.size();) {
        const size_t len = sjis_char_length(dos, i);
        if (is_separator_char(dos, i, len))
            parts.emplace_back();
        else
            parts.back().append(dos.substr(i, len));
        i += len;
    }

    std::string out;
    bool resolving = true;  // false once a component is missing: nothing below it exists
    for (size_t k = 0; k < parts.size(); ++k) {
        const std::string& part = parts[k];
        if (k > 0) out += '/';
        if (part.empty() || part == "." || part == ".." || !resolving) {
            out += part;
            continue;
        }
        const std::string parent = out;
        const std::string as_given = out + part;
        if (exists(as_given)) {
            out = as_given;
            continue;
        }
        std::string spelling;
        if (find_case_insensitive(parent, part, spelling)) {
            out += spelling;
        } else {
            out = as_given;
            resolving = false;
        }
    }
    return out;
}

FILE* host_fopen_read(std::string_view dos_path) {
    return std::fopen(host_path(dos_path).c_str(), "rb");
}

int host_stat(std::string_view dos_path, struct stat* st) {
    return ::stat(host_path(dos_path).c_str(), st);
}

int host_unlink(std::string_view dos_path) { return ::unlink(host_path(dos_path).c_str()); }

int host_create(std::string_view dos_path) {
    return ::open(host_path(dos_path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

}  // namespace varnex
