#include "drivers/container_mode.h"

#include "base/path_rule.h"
#include "containers/archive.h"

namespace varnex {

ContainerMode container_mode(const std::string& first_word, TextMode text, uint8_t* group) {
    const std::string ext = upper_ascii(split_path(first_word, text).extension);
    // The group letter itself is not tested: any character is one.
    if (ext.size() == 4 && ext[0] == '.' && ext[2] == 'G' && ext[3] == 'K') {
        if (group != nullptr) *group = group_number(ext[1]);
        return ContainerMode::archive_pair;
    }
    if (ext == ".DAT") return ContainerMode::data_file;
    return ContainerMode::unknown;
}

}  // namespace varnex
