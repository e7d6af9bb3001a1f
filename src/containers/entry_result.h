// What an entry loader hands out, and what it needs from its run.
#pragma once
#include "diagnostics/reporter.h"
#include "platform/byte_source.h"

namespace varnex {

enum class EntryResult {
    failed = -1,     // reported once, nothing handed out
    stored = 0,      // written unchanged
    sg_image = 1,    // written as .SGD
    sprite_set = 2,  // written as .KT2
};

// Where a load reads its files and reports its failures.
struct Reading {
    Reporter& reporter;
    const InputFiles& files;
};

}  // namespace varnex
