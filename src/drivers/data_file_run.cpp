/*
 * Opens a data file in stages and presents its records through the EntrySource interface.
 * open_data_file loads the index table, then runs the palette search over entries built from the
 * half-filled DataFile, and notes in stage how far it came. The same DataFile later serves
 * data_file_entries for the walk itself.
 */
#include "drivers/data_file_run.h"

#include "base/path_rule.h"
#include "containers/region_loader.h"

namespace varnex {

std::string index_table_path(const std::string& data_file, TextMode text) {
    const PathParts parts = split_path(data_file, text);
    return parts.drive + parts.directory + parts.base + ".IDX";
}

std::string DataFileEntries::output_name(int32_t i, EntryResult result) const {
    std::string name;
    std::string extension;
    index_entry_name(tables_.index_table, i, name, extension);
    return name + (result == EntryResult::sg_image     ? ".SGD"
                   : result == EntryResult::sprite_set ? ".KT2"
                                                       : extension);
}

Load DataFileEntries::load(int32_t i) const { return load_data_entry(io_, tables_, path_, i); }

DataFile open_data_file(const Reading& io, TextMode text, const std::string& path) {
    DataFile data;
    data.path = path;
    data.index_path = index_table_path(data.path, text);
    Load table = load_file_region(io, data.index_path, 0, 0);
    if (table.failed()) {
        data.stage = DataStage::no_index;
        data.diagnostic = std::move(table.diagnostic);
        return data;
    }
    // The block moves into data before its address is taken, and path, records and the table
    // pointer are set before the search, which reads the records through them.
    data.index_table = std::move(table.block);
    data.records = table.size / kIdxEntrySize;
    data.tables.index_table = data.index_table.data();

    PaletteSearch search = find_palette_block(data_file_entries(io, data));
    if (search.outcome == PaletteOutcome::failed) {
        data.stage = DataStage::palette_entry_failed;
        data.failed_record = search.failed_record;
        data.diagnostic = std::move(search.diagnostic);
        return data;
    }
    data.palette = std::move(search.palette);
    data.palette_record = search.record;
    data.tables.palette = data.palette.data();
    data.stage = search.outcome == PaletteOutcome::found ? DataStage::ready : DataStage::no_palette;
    return data;
}

// The result refers to data.tables rather than copying it, so data must stay alive and in place
// while the entries are used.
DataFileEntries data_file_entries(const Reading& io, const DataFile& data) {
    return DataFileEntries(io, data.tables, data.path, data.records);
}

}  // namespace varnex
