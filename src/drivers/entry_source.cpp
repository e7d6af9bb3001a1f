/*
 * Loads single records in a common form and searches them for the palette block. The search ends
 * the walk by returning false from its visitor, so with the palette at record 3, record 4 is not
 * visited.
 */
#include "drivers/entry_source.h"

#include "decoders/sprite_set.h"

namespace varnex {

LoadedEntry load_entry(const EntrySource& source, int32_t i) {
    LoadedEntry e;
    static_cast<Load&>(e) = source.load(i);
    e.index = i;
    e.stored_size = source.stored_size(i);
    if (!e.failed()) e.name = source.output_name(i, e.result);
    return e;
}

PaletteSearch find_palette_block(const EntrySource& candidates) {
    PaletteSearch search;
    walk_entries(candidates, nullptr, [&](LoadedEntry& e) {
        // Tested first: a record that fails ahead of the palette ends the search as failed, even
        // if a later one would qualify.
        if (e.failed()) {
            search.outcome = PaletteOutcome::failed;
            search.failed_record = e.index;
            search.diagnostic = std::move(e.diagnostic);
            return false;
        }
        if (e.result == EntryResult::stored && e.size == kPaletteBlockSize) {
            search.outcome = PaletteOutcome::found;
            search.palette = std::move(e.block);
            search.record = e.index;
            return false;
        }
        return true;
    });
    return search;
}

}  // namespace varnex
