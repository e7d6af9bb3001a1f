// What a loader hands out: the kind of result, the block and its byte count,
// or why nothing was handed out.
#pragma once
#include <cstdint>
#include <optional>

#include "base/block.h"
#include "base/byte_source.h"
#include "base/heap.h"
#include "diagnostics/reporter.h"

namespace varnex {

enum class EntryResult {
    failed = -1,     // nothing handed out
    stored = 0,      // written unchanged
    sg_image = 1,    // written as .SGD
    sprite_set = 2,  // written as .KT2
};

// One load, as a value the caller keeps or reports: on success its result,
// its block and the byte count in it; on failure no block, a size of 0 and
// the one line that says why (none for a failure that is silent, such as
// an empty archive record). A listing's load of stored data comes without
// its block: looked_at is set, and size is the stored size.
struct Load {
    EntryResult result = EntryResult::failed;
    Block block;
    int32_t size = 0;
    std::optional<Diagnostic> diagnostic;
    bool looked_at = false;

    bool failed() const { return result == EntryResult::failed; }
};

// What a load does with an entry that is stored data (an SG image read as
// stored data included). whole: reads it into its block. listing: only
// looks at what decides its result, its size and its failure (its head for
// the frame-record scan and the SG test, its size against the heap's
// budget, and whether its last byte is in the file), and hands out no
// block. What must be converted is converted either way.
enum class LoadMode { whole, listing };

// Where a load reads its files and takes its blocks, and how it takes
// stored data.
struct Reading {
    const InputFiles& files;
    Heap& heap;
    LoadMode mode = LoadMode::whole;
};

inline Load failed_load(Diagnostic why) {
    Load l;
    l.diagnostic = std::move(why);
    return l;
}

inline Load loaded(EntryResult result, Block block, int32_t size) {
    Load l;
    l.result = result;
    l.block = std::move(block);
    l.size = size;
    return l;
}

}  // namespace varnex
