// What an entry loader hands out, and what it needs from its run.
#pragma once
#include "base/byte_source.h"
#include "base/heap.h"
#include "diagnostics/reporter.h"

namespace varnex {

enum class EntryResult {
    failed = -1,     // reported once, nothing handed out
    stored = 0,      // written unchanged
    sg_image = 1,    // written as .SGD
    sprite_set = 2,  // written as .KT2
};

// Where a load reads its files, reports its failures and takes its blocks.
struct Reading {
    Reporter& reporter;
    const InputFiles& files;
    Heap& heap;
};

}  // namespace varnex
