// The records of a container as the conversion walks them: which are
// selected, what each is called when written, and its load. The archive
// pair and the data file are two kinds of it; the conversion, the listing
// and the test walk either the same way.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "base/block.h"
#include "containers/entry_result.h"

namespace varnex {

class EntrySource {
public:
    virtual ~EntrySource() = default;
    virtual int32_t records() const = 0;
    // Whether record i is walked (not an empty slot or another group's).
    virtual bool selected(int32_t i) const = 0;
    virtual int32_t stored_size(int32_t i) const = 0;
    // The output name of record i for what its load gave.
    virtual std::string output_name(int32_t i, EntryResult result) const = 0;
    // Loads and converts record i.
    virtual Load load(int32_t i) const = 0;
};

// One selected record, loaded, classified and named (named only when loaded).
struct LoadedEntry : Load {
    int32_t index = 0;
    int32_t stored_size = 0;
    std::string name;
};

LoadedEntry load_entry(const EntrySource& source, int32_t i);

// Visits each selected record in order with its load, failed or not, and
// stops as soon as visit returns false; returns whether every visit went on.
// With heap_check set, the free-heap figure of its heap is compared before
// and after each record (its block released) and a change noticed as
// "heap left unmatch!".
struct HeapCheck {
    const Heap& heap;
    Reporter& reporter;
};
template <class Visit>
bool walk_entries(const EntrySource& source, const HeapCheck* heap_check, Visit&& visit);

// The first record that loads as stored data of exactly 8194 bytes: the
// palette block. found with the block and its record, none when no record
// qualifies, failed when a record failed to load (which, and why).
enum class PaletteOutcome { found, none, failed };

struct PaletteSearch {
    PaletteOutcome outcome = PaletteOutcome::none;
    Block palette;               // found: the palette block
    int32_t record = -1;         // found: the palette's record
    int32_t failed_record = -1;  // failed: the record whose load failed
    std::optional<Diagnostic> diagnostic;  // failed: why, when the failure says
};

PaletteSearch find_palette_block(const EntrySource& candidates);

}  // namespace varnex

#include "drivers/walk_entries.inl"
