// The path rule, upper-casing, the output-directory argument, the output
// name check and the DOS-to-host path mapping on arbitrary text (Shift-JIS
// bytes included). The mapping reads a scratch directory that is the
// current directory; nothing is written.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "output/output_dir_argument.h"
#include "diagnostics/reporter.h"
#include "base/path_rule.h"
#include "harness.h"
#include "output/output_file.h"
#include "platform/host_path.h"
#include "base/sjis.h"

using namespace varnex;

namespace {

// Separators of a text walked by characters from its start.
size_t count_separators(std::string_view s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size();) {
        const size_t len = sjis_char_length(s, i);
        if (is_separator_char(s, i, len)) ++n;
        i += len;
    }
    return n;
}

void check_split(std::string_view text) {
    const PathParts parts = split_path(text);
    std::string_view rest = text;
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);

    FUZZ_CHECK(parts.drive.empty() || (parts.drive.size() == 2 && parts.drive[1] == ':'));
    FUZZ_CHECK(rest.substr(0, parts.drive.size()) == parts.drive);
    rest.remove_prefix(parts.drive.size());
    FUZZ_CHECK(rest.substr(0, parts.directory.size()) == parts.directory);
    if (!parts.directory.empty()) {
        // It ends with a separator that is a character of its own.
        FUZZ_CHECK(count_separators(parts.directory) > 0);
        FUZZ_CHECK(count_separators(parts.directory.substr(0, parts.directory.size() - 1)) + 1 ==
                   count_separators(parts.directory));
    }
    const std::string_view last = rest.substr(parts.directory.size());
    FUZZ_CHECK(count_separators(last) == 0);
    FUZZ_CHECK(parts.base.size() <= 8 && parts.extension.size() <= 4);

    // base and extension: the last component split at its last full stop,
    // each cut to its length.
    size_t dot = std::string_view::npos;
    for (size_t i = 0; i < last.size();) {
        const size_t len = sjis_char_length(last, i);
        if (len == 1 && last[i] == '.') dot = i;
        i += len;
    }
    const std::string_view full_base = last.substr(0, dot == std::string_view::npos ? last.size() : dot);
    FUZZ_CHECK(parts.base == full_base.substr(0, 8));
    if (dot == std::string_view::npos)
        FUZZ_CHECK(parts.extension.empty());
    else
        FUZZ_CHECK(parts.extension == last.substr(dot, 4));
}

void check_upper(std::string_view text) {
    const std::string upper = upper_ascii(text);
    FUZZ_CHECK(upper.size() == text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        FUZZ_CHECK(upper[i] == (c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c));
    }
}

// The text with its single-byte letters upper-cased: the bytes of a
// double-byte character stay (a text of the host's own character set has
// none).
std::string upper_letters(std::string_view text, bool shift_jis) {
    std::string out(text);
    for (size_t i = 0; i < out.size();) {
        const size_t len = sjis_char_length(out, i, shift_jis);
        if (len == 1 && out[i] >= 'a' && out[i] <= 'z') out[i] = static_cast<char>(out[i] - 32);
        i += len;
    }
    return out;
}

// Whether the text's last character is a backslash of its own.
bool ends_in_separator(std::string_view s, bool shift_jis) {
    size_t last = 0, len = 0;
    for (size_t i = 0; i < s.size(); i += len) {
        len = sjis_char_length(s, i, shift_jis);
        last = i;
    }
    return len == 1 && s[last] == '\\';
}

void check_output_dir(const std::string& text, TextMode mode) {
    const bool shift_jis = mode == TextMode::bytes;
    ConsoleReporter reporter;
    // Up to the first zero byte, as a word of the command line is.
    const std::optional<std::string> prepared =
        prepare_output_dir(reporter, std::string_view(text.c_str()), mode);
    const std::string upper = upper_letters(text.c_str(), shift_jis);
    if (!prepared) {
        const std::string drive = split_path(upper, mode).drive;
        FUZZ_CHECK(drive.size() == 2 && !(drive[0] >= 'A' && drive[0] <= 'Z'));
        return;
    }
    const std::string& directory = *prepared;
    const PathParts parts = split_path(directory, mode);
    FUZZ_CHECK(directory == upper || directory == upper + "\\");
    // Kept as it is when a name can join it so: empty, ending in a separator
    // of its own, or a drive alone.
    const bool joins = upper.empty() || ends_in_separator(upper, shift_jis) || (upper.size() == 2 && upper[1] == ':');
    FUZZ_CHECK((directory == upper) == joins);
    FUZZ_CHECK(directory.empty() || directory.back() == '\\' || (directory.size() == 2 && directory[1] == ':'));
    // A drive part that passed is a letter.
    FUZZ_CHECK(parts.drive.empty() || (parts.drive[0] >= 'A' && parts.drive[0] <= 'Z'));
}

void check_output_name(const std::string& name) {
    const bool unsafe = is_unsafe_output_name(name);
    if (name.find('/') != std::string::npos || name.find(':') != std::string::npos) FUZZ_CHECK(unsafe);
    if (unsafe) return;
    // A name accepted for the output directory stays one entry of it.
    const std::string mapped = host_path("OUT\\" + name);
    FUZZ_CHECK(mapped.rfind("out/", 0) == 0);
    const std::string entry = mapped.substr(4);
    FUZZ_CHECK(!entry.empty() && entry != "." && entry != "..");
    FUZZ_CHECK(entry.find('/') == std::string::npos);
}

void check_host_path(std::string_view text) {
    const std::string mapped = host_path(text);
    std::string_view rest = text;
    if (rest.size() >= 2 && rest[1] == ':') rest.remove_prefix(2);
    size_t slashes = 0;
    for (char c : mapped) slashes += c == '/';
    FUZZ_CHECK(slashes == count_separators(rest));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silence_program_output();
    fuzz::enter_scratch_dir("path");
    // Entries for the case-blind lookup: a plain directory, mixed case, and
    // a name whose double-byte character ends in a backslash byte.
    for (const char* d : {"out", "Sub", "Sub/Deep", "\x83\x5C" "dir"})
        if (::mkdir(d, 0755) != 0) std::abort();
    for (const char* f : {"out/Mixed.Txt", "Sub/Deep/x.dat", "\x83\x5C" "dir/a"}) fuzz::write_whole_file(f, {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    check_split(text);
    check_upper(text);
    check_output_dir(text, TextMode::bytes);
    check_output_dir(text, TextMode::utf8);
    check_output_name(text);
    check_host_path(text);
    return 0;
}
