/*
 * Turns the argument into a prefix that a file name can follow directly, and takes the drive
 * number from it; a refused drive leaves g_out_drive as it was.
 */
#include "front/output_dir.h"

#include <cstdio>

#include "front/messages.h"
#include "platform/path_rule.h"

namespace varnex {

int16_t g_out_drive = 0;

bool prepare_output_dir(const char* argument, std::string& directory) {
    directory.clear();
    if (argument != nullptr) {
        directory = upper_ascii(argument);
        const size_t n = directory.size();
        // Only the last byte is looked at, even when it ends a double-byte character.
        if (n > 0 && directory.back() != '\\' && !(n == 2 && directory.back() == ':')) directory += '\\';
    }

    const std::string drive = split_path(directory).drive;
    if (drive.size() < 2) {
        g_out_drive = 0;
        return true;
    }
    // 'A' is 65, so "C:" gives 67 - 64 = 3, while "1:" gives 49 - 64 = -15 and is refused.
    const int letter = static_cast<unsigned char>(upper_ascii(drive.substr(0, 1))[0]) - 64;
    if (letter < 1 || letter > 26) {
        std::puts(msg::bad_drive.sjis);
        return false;
    }
    g_out_drive = static_cast<int16_t>(letter);
    return true;
}

}  // namespace varnex
