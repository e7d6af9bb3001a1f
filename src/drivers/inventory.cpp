#include "drivers/inventory.h"

#include "containers/archive.h"
#include "containers/data_file.h"
#include "containers/region_loader.h"
#include "drivers/archive_pair.h"
#include "drivers/data_file_run.h"
#include "output/output_file.h"
#include "platform/byte_order.h"
#include "platform/path_rule.h"

#include <cstdio>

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

// What an archive entry's directory record tells: its kind and offset; the
// group letter is the one of its output name.
void take_record(InventoryEntry& entry, const uint8_t* directory, uint8_t group) {
    const DirEntry d = dir_entry_at(directory, entry.record);
    entry.group = group;
    entry.kind = d.kind;
    entry.offset = d.offset;
}

// Every selected record of entries, damaged ones included.
void list_entries(const EntrySource& entries, CollectingReporter& collected, Inventory& inv,
                  const uint8_t* directory, uint8_t group) {
    collected.clear();
    walk_entries(entries, nullptr, [&](LoadedEntry& e) {
        InventoryEntry entry = entry_of(e, collected);
        if (directory != nullptr) take_record(entry, directory, group);
        inv.entries.push_back(std::move(entry));
        return true;
    });
}

// The record at which the palette search failed: the first damaged entry,
// since varnex stops there.
void note_search_failure(const EntrySource& candidates, CollectingReporter& collected, Inventory& inv,
                         const uint8_t* directory, uint8_t group) {
    walk_entries(candidates, nullptr, [&](LoadedEntry& e) {
        if (e.result != EntryResult::failed) {
            collected.clear();
            return true;
        }
        InventoryEntry entry = entry_of(e, collected);
        entry.control = directory != nullptr;
        if (directory != nullptr) take_record(entry, directory, group);
        inv.entries.push_back(std::move(entry));
        return false;
    });
}

void pair_inventory(const RunContext& run, CollectingReporter& collected, Inventory& inv, const std::string& control,
                    const std::string& conversion) {
    const Reading io = run.reading();
    ArchivePair pair;
    pair.control = control;
    pair.conversion = conversion;
    pair.control_group = group_number(upper_ascii(split_path(control, run.dos_paths()).extension + "  ")[1]);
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
            // The search's records are read again to name the one that failed.
            inv.palette_missing = true;
            const ArchiveEntries candidates(io, pair.reading, pair.control, pair.control_dir.data(),
                                            pair.control_group, pair.names);
            collected.clear();
            note_search_failure(candidates, collected, inv, pair.control_dir.data(), pair.control_group);
            // The conversion's records, as a listing without a palette.
            if (!pair.names.shared) {
                pair.control_dir.reset();
                collected.clear();
                if (load_file_region(io, pair.conversion, pair.reading.dir_bytes, 0, pair.conversion_dir) < 0)
                    return unreadable("the conversion archive's directory cannot be read");
            }
            break;
        }
        case PairStage::no_palette: inv.palette_missing = true; break;
        case PairStage::ready: break;
    }
    if (pair.palette_record >= 0 && pair.stage != PairStage::palette_entry_failed) {
        inv.palette_record = pair.palette_record;
        // As varnex would name the palette's record, were the control archive converted.
        const PairNames control_names =
            pair_names(control, run.dos_paths()).value_or(PairNames{});
        char number[8];
        std::snprintf(number, sizeof number, "%03d", static_cast<int>(pair.palette_record));
        inv.palette_name = std::string(1, static_cast<char>(static_cast<uint8_t>(control_names.conversion_group + 65))) +
                           control_names.stem + static_cast<char>(pair.palette_kind) + number;
    }
    const ArchiveEntries entries = conversion_entries(run, pair);
    list_entries(entries, collected, inv, pair.walked_directory(), pair.names.conversion_group);
}

void data_inventory(const RunContext& run, CollectingReporter& collected, Inventory& inv, const std::string& path) {
    inv.mode = InventoryMode::data;
    DataFile data;
    data.path = path;
    open_data_file(run, data);
    switch (data.stage) {
        case DataStage::no_index:
            inv.unreadable_words = "the index table cannot be read";
            if (!collected.diagnostics.empty()) inv.unreadable = collected.diagnostics.back();
            return;
        case DataStage::palette_entry_failed:
            inv.palette_missing = true;
            collected.clear();
            note_search_failure(data_file_entries(run, data), collected, inv, nullptr, 0);
            break;
        case DataStage::no_palette: inv.palette_missing = true; break;
        case DataStage::ready: break;
    }
    if (data.palette_record >= 0 && data.stage == DataStage::ready) {
        inv.palette_record = data.palette_record;
        std::string name;
        std::string extension;
        index_entry_name(data.index_table.data(), data.palette_record, name, extension);
        inv.palette_name = name + extension;
    }
    const DataFileEntries entries = data_file_entries(run, data);
    const size_t first = inv.entries.size();
    list_entries(entries, collected, inv, nullptr, 0);
    for (size_t k = first; k < inv.entries.size(); ++k)
        inv.entries[k].offset = read_le32(data.index_table.data() + kIdxEntrySize * inv.entries[k].record + 24);
}

}  // namespace

int Inventory::damaged() const {
    int n = 0;
    for (const InventoryEntry& e : entries) n += e.outcome == EntryOutcome::damaged;
    return n;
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
