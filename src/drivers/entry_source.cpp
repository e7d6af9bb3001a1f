#include "drivers/entry_source.h"

#include "decoders/sprite_set.h"

namespace varnex {

LoadedEntry load_entry(const EntrySource& source, int32_t i) {
    LoadedEntry e;
    e.index = i;
    e.stored_size = source.stored_size(i);
    e.result = source.load(i, e.block, e.size);
    if (e.result != EntryResult::failed) e.name = source.output_name(i, e.result);
    return e;
}

PaletteSearch find_palette_block(const EntrySource& candidates, Block& palette, int32_t* record,
                                 int32_t* failed_at) {
    PaletteSearch outcome = PaletteSearch::none;
    walk_entries(candidates, nullptr, [&](LoadedEntry& e) {
        if (e.result == EntryResult::failed) {
            outcome = PaletteSearch::failed;
            if (failed_at != nullptr) *failed_at = e.index;
            return false;
        }
        if (e.result == EntryResult::stored && e.size == kPaletteBlockSize) {
            palette = std::move(e.block);
            if (record != nullptr) *record = e.index;
            outcome = PaletteSearch::found;
            return false;
        }
        return true;
    });
    return outcome;
}

}  // namespace varnex
