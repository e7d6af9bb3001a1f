// What a container holds, entry by entry, as the conversion would take it,
// without writing anything: the same opening, palette search and walk as
// the conversion, going on past a damaged entry. The entries are handed on
// one by one as the walk meets them, so that a listing of any length holds
// no more than the container's directory or index table and one entry.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "diagnostics/reporter.h"
#include "base/text_mode.h"
#include "containers/entry_result.h"
#include "drivers/archive_pair.h"
#include "drivers/data_file_run.h"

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
    // The bytes varnex writes for it (when not damaged), as the walk loaded
    // them: valid during the visit only, empty in a kept inventory.
    std::span<const uint8_t> written;
    // A listing's walk looked at its stored data without loading it: what
    // varnex writes is its stored bytes, and written is empty.
    bool looked_at = false;
};

enum class InventoryMode { pair, shared, data };

// What the containers are, known once they are open, before any entry.
struct InventoryHead {
    InventoryMode mode = InventoryMode::pair;
    std::vector<std::string> containers;  // as given
    std::optional<int32_t> directory_bytes;
    std::optional<int32_t> palette_record;
    std::string palette_name;  // the output name varnex gives the palette's record
    // The container cannot be read at all: no directory or index table, or
    // a conversion archive name without a group letter. No entries then.
    std::optional<Diagnostic> unreadable;
    const char* unreadable_reason = nullptr;  // why, in English; null when it can be read
    // The palette search stopped at a damaged entry (listed first), or found
    // no palette block: varnex stops there, the listing goes on.
    bool palette_missing = false;
};

struct InventorySummary {
    long long entries = 0;  // of the listed container
    // The stored sizes of the entries that are not damaged: a damaged
    // record's size is a claim that its data need not bear out (past the
    // end of the container, or negative). So both byte counts are over the
    // same entries, those that varnex writes.
    long long stored_bytes = 0;
    long long written_bytes = 0;
    int damaged = 0;  // a failed palette search's record included

    void add(const InventoryEntry& e);
};

// What a front end does with an inventory as it is taken.
class InventoryVisitor {
public:
    virtual ~InventoryVisitor() = default;
    // Once, when the containers are open or found unreadable (no entry
    // follows then).
    virtual void head(const InventoryHead& head) = 0;
    // Each listed entry in order, valid during the call only.
    virtual void entry(const InventoryEntry& e) = 0;
};

// A container opened as far as its tables go (its directory or index
// table, and the palette search), before any entry is loaded: how many
// entries the walk will visit is known then, and the walk reads none of it
// again. words as for take_inventory; io must outlive it. io's mode is the
// walk's: in listing mode its stored data is looked at, not loaded (the
// palette search loads its candidates whole either way).
class OpenedInventory {
public:
    OpenedInventory(const Reading& io, TextMode text, const std::vector<std::string>& words);
    ~OpenedInventory();
    OpenedInventory(const OpenedInventory&) = delete;
    OpenedInventory& operator=(const OpenedInventory&) = delete;

    // What the visitor's head will be told.
    const InventoryHead& head() const { return head_; }
    // The entries of the listed container the walk will hand on (the
    // control archive's record of a failed palette search aside); 0 when it
    // cannot be read.
    long long entries() const;
    // The head, then every entry, as take_inventory does; once. files: the
    // entries read through these (the same files, kept open for the walk),
    // else as the tables were.
    InventorySummary walk(InventoryVisitor& visit, const InputFiles* files = nullptr);

private:
    Reading io_;
    InventoryHead head_;
    bool walkable_ = false;
    std::optional<ArchivePair> pair_;
    std::optional<DataFile> data_;
};

// words: varnex's word forms without the output directory (CTRL.xGK
// CONV.xGK, or FILE.DAT), read through io, their paths and names taken
// in the text mode; the walk in io's mode, as for OpenedInventory. Nothing
// is reported: each entry keeps its own diagnostic. Returns the summary of
// the entries visited.
InventorySummary take_inventory(const Reading& io, TextMode text, const std::vector<std::string>& words,
                                InventoryVisitor& visit);

// The whole inventory at once, for a caller that looks at it as a whole.
struct Inventory : InventoryHead {
    std::vector<InventoryEntry> entries;

    InventorySummary summary() const;
};

Inventory take_inventory(const Reading& io, TextMode text, const std::vector<std::string>& words);

}  // namespace varnex
