// The host's input files.
#pragma once
#include "base/byte_source.h"

namespace varnex {

// The host's files: each DOS text mapped as host_path() maps it. Only
// regular files, block devices and directories open (a directory fails at
// its first read, as a stream on it does); a FIFO, socket or character
// device is refused with ESPIPE before anything could wait on it.
// A DOS text of the host's own character set (shift_jis false) is split at
// every separator byte.
const InputFiles& host_files(bool shift_jis = true);

}  // namespace varnex
