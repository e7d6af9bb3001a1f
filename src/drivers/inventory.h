// What a container holds, entry by entry, as the conversion would take it,
// without writing anything: the same opening, palette search and walk as
// the conversion, going on past a damaged entry.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics/reporter.h"
#include "drivers/run_context.h"

namespace varnex {

enum class EntryOutcome { stored, sg_image, expanded, sprite_set, damaged };

struct InventoryEntry {
    int32_t record = 0;
    uint8_t group = 0;  // archives: the number of the group letter in its output name (A is 0)
    uint8_t kind = 0;   // archives: the kind byte; data files: 0
    int32_t offset = 0;
    int32_t stored_size = 0;
    EntryOutcome outcome = EntryOutcome::damaged;
    std::string name;          // the output name varnex writes (DOS bytes); empty when damaged
    int32_t written_size = 0;  // when not damaged
    std::optional<Diagnostic> error;  // why it is damaged
    bool control = false;  // a record of the control archive, met by the palette search
};

enum class InventoryMode { pair, shared, data };

struct InventorySummary {
    long long entries = 0;  // of the listed container
    long long stored_bytes = 0;
    long long written_bytes = 0;
    int damaged = 0;  // a failed palette search's record included
};

struct Inventory {
    InventoryMode mode = InventoryMode::pair;
    std::vector<std::string> containers;  // as given
    std::optional<int32_t> directory_bytes;
    std::optional<int32_t> palette_record;
    std::string palette_name;  // the output name varnex gives the palette's record
    std::vector<InventoryEntry> entries;
    // The container cannot be read at all: no directory or index table, or
    // a conversion archive name without a group letter. No entries then.
    std::optional<Diagnostic> unreadable;
    const char* unreadable_words = nullptr;
    // The palette search stopped at a damaged entry (listed first), or found
    // no palette block: varnex stops there, the listing goes on.
    bool palette_missing = false;

    InventorySummary summary() const;
};

// words: varnex's word forms without the output directory (CTRL.xGK
// CONV.xGK, or FILE.DAT). run's reporter is not used: each entry keeps its
// own diagnostic.
Inventory take_inventory(const RunContext& run, const std::vector<std::string>& words);

}  // namespace varnex
