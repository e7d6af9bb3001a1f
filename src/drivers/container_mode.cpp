/*
 * Tells the kind of container from the first word's extension, then checks that the number of
 * words suits that kind.
 */
#include "drivers/container_mode.h"

#include "base/path_rule.h"
#include "base/printable.h"
#include "containers/archive.h"

namespace varnex {

ContainerMode container_mode(const std::string& first_word, TextMode text, uint8_t* group) {
    const std::string ext = upper_ascii(split_path(first_word, text).extension);
    // The group letter itself is not tested: any character is one.
    if (ext.size() == 4 && ext[0] == '.' && ext[2] == 'G' && ext[3] == 'K') {
        // The extension is already in upper case, so "x.bgk" and "x.BGK" both pass 'B' to
        // group_number. For the other modes group is left unwritten.
        if (group != nullptr) *group = group_number(ext[1]);
        return ContainerMode::archive_pair;
    }
    if (ext == ".DAT") return ContainerMode::data_file;
    return ContainerMode::unknown;
}

bool container_words_fit(const std::vector<std::string>& words, TextMode text, std::string& why) {
    // Tested first, so that words[0] exists below.
    if (words.empty() || words.size() > 2) {
        why = "expected CTRL.xGK CONV.xGK or FILE.DAT";
        return false;
    }
    const ContainerMode mode = container_mode(words[0], text);
    if (mode == ContainerMode::archive_pair && words.size() == 2) return true;
    if (mode == ContainerMode::data_file && words.size() == 1) return true;
    // A single "X.AGK" ends here, and "X.DAT" with a second word in the next branch. On success
    // why is left as it was.
    if (mode == ContainerMode::archive_pair)
        why = "an archive pair needs the conversion archive too";
    else if (mode == ContainerMode::data_file)
        why = "a data file takes no second container";
    else
        why = "the first container is neither .xGK nor .DAT: " + printable(words[0], text);
    return false;
}

}  // namespace varnex
