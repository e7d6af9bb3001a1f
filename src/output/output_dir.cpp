#include "output/output_dir.h"

#include "platform/path_rule.h"

namespace varnex {

std::optional<std::string> prepare_output_dir(Reporter& reporter, std::optional<std::string_view> argument) {
    std::string directory;
    if (argument) {
        directory = upper_ascii(*argument);
        const size_t n = directory.size();
        // Only the last byte is looked at, even when it ends a double-byte character.
        if (n > 0 && directory.back() != '\\' && !(n == 2 && directory.back() == ':')) directory += '\\';
    }

    const std::string drive = split_path(directory).drive;
    if (drive.size() < 2) return directory;
    const int letter = static_cast<unsigned char>(upper_ascii(drive.substr(0, 1))[0]) - 64;
    if (letter < 1 || letter > 26) {
        reporter.notice(msg::bad_drive);
        return std::nullopt;
    }
    return directory;
}

}  // namespace varnex
