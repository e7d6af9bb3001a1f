#include "drivers/inventory.h"

#include "containers/archive.h"
#include "containers/data_file.h"
#include "drivers/archive_pair.h"
#include "drivers/container_mode.h"
#include "drivers/data_file_run.h"
#include "output/output_file.h"

namespace varnex {
namespace {

EntryOutcome outcome_of(EntryResult result, int32_t stored_size, int32_t size) {
    switch (result) {
        case EntryResult::sg_image: return EntryOutcome::sg_image;
        case EntryResult::sprite_set: return EntryOutcome::sprite_set;
        case EntryResult::stored: return size == stored_size ? EntryOutcome::stored : EntryOutcome::expanded;
        case EntryResult::failed: break;
    }
    return EntryOutcome::damaged;
}

// An entry as the walk met it; its diagnostic is the collector's last.
InventoryEntry entry_of(const LoadedEntry& e, CollectingReporter& collected) {
    InventoryEntry out;
    out.record = e.index;
    out.stored_size = e.stored_size;
    out.outcome = outcome_of(e.result, e.stored_size, e.size);
    if (out.outcome != EntryOutcome::damaged) {
        out.name = e.name;
        out.written_size = e.size;
        // varnex stops when the name would leave its output directory.
        if (is_unsafe_output_name(e.name)) {
            out.outcome = EntryOutcome::damaged;
            out.error = Diagnostic{&msg::unsafe_name, e.name, 0, 0, 0, nullptr};
        }
    } else if (!collected.diagnostics.empty()) {
        out.error = collected.diagnostics.back();
    }
    collected.clear();
    return out;
}

// Every selected record of entries, damaged ones included; with a
// directory (archives), each record's kind and offset, and the group letter
// of its output name.
void list_entries(const EntrySource& entries, CollectingReporter& collected, Inventory& inv,
                  const uint8_t* directory, uint8_t group) {
    collected.clear();
    walk_entries(entries, nullptr, [&](LoadedEntry& e) {
        InventoryEntry entry = entry_of(e, collected);
        if (directory != nullptr) {
            const DirEntry d = dir_entry_at(directory, e.index);
            entry.group = group;
            entry.kind = d.kind;
            entry.offset = d.offset;
        }
        inv.entries.push_back(std::move(entry));
        return true;
    });
}

void pair_inventory(const RunContext& run, CollectingReporter& collected, Inventory& inv, const std::string& control,
                    const std::string& conversion) {
    ArchivePair pair;
    pair.control = control;
    pair.conversion = conversion;
    container_mode(control, run.dos_paths(), &pair.control_group);
    open_archive_pair(run, pair, true);
    inv.mode = pair.names.shared ? InventoryMode::shared : InventoryMode::pair;
    inv.directory_bytes = pair.names.dir_bytes;

    const auto unreadable = [&](const char* words) {
        inv.unreadable_words = words;
        if (!collected.diagnostics.empty()) inv.unreadable = collected.diagnostics.back();
        inv.directory_bytes.reset();
    };
    switch (pair.stage) {
        case PairStage::bad_conversion_name:
            inv.directory_bytes.reset();
            inv.unreadable_words = "the conversion archive's name has no extension letter";
            return;
        case PairStage::no_control_directory: return unreadable("the control archive's directory cannot be read");
        case PairStage::no_conversion_directory:
            return unreadable("the conversion archive's directory cannot be read");
        case PairStage::palette_entry_failed: {
            // The control archive's record at which the search failed comes
            // first: varnex stops there.
            inv.palette_missing = true;
            InventoryEntry entry;
            entry.control = true;
            entry.record = pair.failed_record;
            entry.group = pair.control_group;
            entry.kind = pair.search_entry.kind;
            entry.offset = pair.search_entry.offset;
            entry.stored_size = pair.search_entry.stored_size;
            if (!collected.diagnostics.empty()) entry.error = collected.diagnostics.back();
            inv.entries.push_back(std::move(entry));
            break;
        }
        case PairStage::no_palette: inv.palette_missing = true; break;
        case PairStage::ready: break;
    }
    if (pair.palette_record >= 0) {
        inv.palette_record = pair.palette_record;
        // As varnex would name the palette's record, were the control archive converted.
        const PairNames control_names = pair_names(control, run.dos_paths()).value_or(PairNames{});
        inv.palette_name =
            archive_output_name(control_names, pair.search_entry.kind, pair.palette_record, EntryResult::stored);
    }
    const ArchiveEntries entries = conversion_entries(run, pair);
    list_entries(entries, collected, inv, pair.walked_directory(), pair.names.conversion_group);
}

void data_inventory(const RunContext& run, CollectingReporter& collected, Inventory& inv, const std::string& path) {
    inv.mode = InventoryMode::data;
    DataFile data;
    data.path = path;
    open_data_file(run, data);
    const uint8_t* table = data.index_table.data();
    switch (data.stage) {
        case DataStage::no_index:
            inv.unreadable_words = "the index table cannot be read";
            if (!collected.diagnostics.empty()) inv.unreadable = collected.diagnostics.back();
            return;
        // The search walks the data file's own records: the one at which it
        // failed is the listing's first damaged entry.
        case DataStage::palette_entry_failed: inv.palette_missing = true; break;
        case DataStage::no_palette: inv.palette_missing = true; break;
        case DataStage::ready: break;
    }
    if (data.palette_record >= 0) {
        inv.palette_record = data.palette_record;
        std::string name;
        std::string extension;
        index_entry_name(table, data.palette_record, name, extension);
        inv.palette_name = name + extension;
    }
    const size_t first = inv.entries.size();
    list_entries(data_file_entries(run, data), collected, inv, nullptr, 0);
    for (size_t k = first; k < inv.entries.size(); ++k)
        inv.entries[k].offset = index_entry_offset(table, inv.entries[k].record);
}

}  // namespace

InventorySummary Inventory::summary() const {
    InventorySummary s;
    for (const InventoryEntry& e : entries) {
        if (e.outcome == EntryOutcome::damaged) ++s.damaged;
        // A control archive's record is no entry of the listed container.
        if (e.control) continue;
        ++s.entries;
        s.stored_bytes += e.stored_size;
        if (e.outcome != EntryOutcome::damaged) s.written_bytes += e.written_size;
    }
    return s;
}

Inventory take_inventory(const RunContext& run, const std::vector<std::string>& words) {
    CollectingReporter collected;
    const RunContext quiet{collected, run.files, run.free_space, run.text};
    Inventory inv;
    inv.containers = words;
    if (words.size() == 2)
        pair_inventory(quiet, collected, inv, words[0], words[1]);
    else if (words.size() == 1)
        data_inventory(quiet, collected, inv, words[0]);
    return inv;
}

}  // namespace varnex
