// Which kind of container a run takes, told by its first word's extension as
// varnex's command line tells it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/text_mode.h"

#include "base/text_mode.h"

namespace varnex {

enum class ContainerMode { archive_pair, data_file, unknown };

// ".xGK" (x any character) is an archive pair, the group number of x set in
// group; ".DAT" is a data file; case does not matter. The extension is taken
// by the path rule (UTF-8 mode: a path of the host's own character set).
ContainerMode container_mode(const std::string& first_word, TextMode text, uint8_t* group = nullptr);

// Whether the words name containers as varnex takes them: an archive pair
// (two words) or a data file (one), told by the first word's extension;
// else why not, in English.
bool container_words_fit(const std::vector<std::string>& words, TextMode text, std::string& why);

}  // namespace varnex
