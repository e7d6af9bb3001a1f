// The host's input files: host_files() for every reader, over what each host
// gives it (its input files opened and measured by DOS text, and, where it
// keeps files open between loads, such a set for one run).
#pragma once
#include <cstdint>
#include <memory>
#include <string_view>

#include "base/text_mode.h"
#include "base/byte_source.h"

namespace varnex {

// The host's files: each DOS text mapped as host_path() maps it. Only
// regular files, block devices and directories open (a directory fails at
// its first read, as a stream on it does); a FIFO, socket or character
// device is refused with ESPIPE before anything could wait on it.
// A DOS text of the host's own character set (TextMode::utf8) is split at
// every separator byte.
const InputFiles& host_files(TextMode text = TextMode::bytes);

// The file at a DOS text opened for reading at its first byte; null with
// errno.
std::unique_ptr<ByteSource> open_input_file(std::string_view dos_path, TextMode text);

// The length of the file at a DOS text; -1 with errno.
int64_t input_file_size(std::string_view dos_path, TextMode text);

// How long a kept file stands for its path. while_named: while the path
// names it unchanged (a run that opens its files again and again, as the
// DOS tool did for each load: InputFiles::kept_open). held: from its first
// open on, whatever the path names later (InputFiles::held_open).
enum class FileKeeping { while_named, held };

// The host's files kept open as keeping says; null where the host keeps
// none open (each open then opens the path).
std::unique_ptr<InputFiles> kept_input_files(TextMode text, FileKeeping keeping);

}  // namespace varnex
