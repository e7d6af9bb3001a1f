// A data file opened for a run: its index table, found beside it, and the
// palette block among its entries.
#pragma once
#include <cstdint>
#include <string>

#include "containers/data_file.h"
#include "drivers/entry_source.h"
#include "drivers/run_context.h"

namespace varnex {

// The index table beside a data file: the same drive, directory and base
// name (cut to 8 characters), with the extension ".IDX".
std::string index_table_path(const std::string& data_file, bool dos_path = true);

// Every record of a data file, under its own name.
class DataFileEntries final : public EntrySource {
public:
    DataFileEntries(const Reading& io, const DataFileReading& reading, std::string path, int32_t records)
        : io_(io), reading_(reading), path_(std::move(path)), records_(records) {}

    int32_t records() const override { return records_; }
    bool selected(int32_t) const override { return true; }
    int32_t stored_size(int32_t i) const override { return index_entry_stored_size(reading_.index_table, i); }
    std::string output_name(int32_t i, EntryResult result) const override;
    EntryResult load(int32_t i, Block& block, int32_t& size) const override;

private:
    Reading io_;
    const DataFileReading& reading_;
    std::string path_;
    int32_t records_;
};

enum class DataStage {
    no_index,              // the index table failed to load (noticed ".IDXファイルが読み込めません")
    palette_entry_failed,  // an entry of the palette search failed
    no_palette,            // the search found no palette block (noticed by varnex)
    ready,
};

struct DataFile {
    DataStage stage = DataStage::no_index;
    std::string path;
    std::string index_path;
    Block index_table;
    int32_t records = 0;
    DataFileReading reading;
    Block palette;
    int32_t palette_record = -1;  // where the palette block was found
};

// Opens the data file as far as it goes.
void open_data_file(const RunContext& run, DataFile& data);

DataFileEntries data_file_entries(const RunContext& run, const DataFile& data);

}  // namespace varnex
