// What a front end gives a run: where its messages go, how it reaches its
// input files, the heap its blocks come from, and how the free space of its
// output is measured.
#pragma once
#include "base/byte_source.h"
#include "containers/entry_result.h"
#include "diagnostics/reporter.h"
#include "platform/free_space.h"
#include "platform/text.h"

namespace varnex {

struct RunContext {
    Reporter& reporter;
    const InputFiles& files;
    Heap& heap;  // the run's own: used by one thread at a time
    FreeSpaceQuery free_space = nullptr;  // null: the file system's measure
    // How texts are shown and names from data become file names; in UTF-8
    // mode the paths of the command line are UTF-8 text, without
    // double-byte characters.
    TextMode text = TextMode::bytes;

    Reading reading() const { return Reading{files, heap}; }
};

}  // namespace varnex
