// What a front end gives a run: where its messages go, how it reaches its
// input files, and how the free space of its output is measured.
#pragma once
#include "containers/entry_result.h"
#include "diagnostics/reporter.h"
#include "platform/byte_source.h"
#include "platform/free_space.h"

namespace varnex {

struct RunContext {
    Reporter& reporter;
    const InputFiles& files;
    FreeSpaceQuery free_space = nullptr;  // null: the file system's measure

    Reading reading() const { return Reading{reporter, files}; }
};

}  // namespace varnex
