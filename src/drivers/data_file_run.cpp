#include "drivers/data_file_run.h"

#include "base/path_rule.h"
#include "containers/region_loader.h"

namespace varnex {

std::string index_table_path(const std::string& data_file, bool dos_path) {
    const PathParts parts = split_path(data_file, dos_path);
    return parts.drive + parts.directory + parts.base + ".IDX";
}

std::string DataFileEntries::output_name(int32_t i, EntryResult result) const {
    std::string name;
    std::string extension;
    index_entry_name(reading_.index_table, i, name, extension);
    return name + (result == EntryResult::sg_image     ? ".SGD"
                   : result == EntryResult::sprite_set ? ".KT2"
                                                       : extension);
}

EntryResult DataFileEntries::load(int32_t i, Block& block, int32_t& size) const {
    return load_data_entry(io_, reading_, path_, i, block, size);
}

void open_data_file(const RunContext& run, DataFile& data) {
    data.index_path = index_table_path(data.path, run.dos_paths());
    const int32_t table_size = load_file_region(run.reading(), data.index_path, 0, 0, data.index_table);
    if (table_size < 0) {
        data.stage = DataStage::no_index;
        run.reporter.notice(msg::index_unreadable);
        return;
    }
    data.records = table_size / kIdxEntrySize;
    data.reading.index_table = data.index_table.data();

    const PaletteSearch search = find_palette_block(data_file_entries(run, data), data.palette, &data.palette_record);
    if (search == PaletteSearch::failed) {
        data.stage = DataStage::palette_entry_failed;
        return;
    }
    data.reading.palette = data.palette.data();
    data.stage = search == PaletteSearch::found ? DataStage::ready : DataStage::no_palette;
}

DataFileEntries data_file_entries(const RunContext& run, const DataFile& data) {
    return DataFileEntries(run.reading(), data.reading, data.path, data.records);
}

}  // namespace varnex
