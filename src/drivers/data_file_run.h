// A data file opened for a run: its index table, found beside it, and the
// palette block among its entries.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "containers/data_file.h"
#include "drivers/entry_source.h"
#include "base/text_mode.h"
#include "base/byte_source.h"

namespace varnex {

// The index table beside a data file: the same drive, directory and base
// name (cut to 8 characters), with the extension ".IDX".
std::string index_table_path(const std::string& data_file, TextMode text = TextMode::bytes);

// Every record of a data file, under its own name.
class DataFileEntries final : public EntrySource {
public:
    DataFileEntries(const Reading& io, const DataFileTables& tables, std::string path, int32_t records)
        : io_(io), tables_(tables), path_(std::move(path)), records_(records) {}

    int32_t records() const override { return records_; }
    bool selected(int32_t) const override { return true; }
    int32_t stored_size(int32_t i) const override { return index_entry_stored_size(tables_.index_table, i); }
    std::string output_name(int32_t i, EntryResult result) const override;
    Load load(int32_t i) const override;

private:
    Reading io_;
    const DataFileTables& tables_;
    std::string path_;
    int32_t records_;
};

enum class DataStage {
    no_index,              // the index table failed to load (varnex notices ".IDXファイルが読み込めません")
    palette_entry_failed,  // an entry of the palette search failed
    no_palette,            // the search found no palette block (noticed by varnex)
    ready,
};

// A data file as far as it opened: its index table, the palette block, and
// what stopped it. It owns its blocks; the pointers of tables point into
// them and stay good when it is moved.
struct DataFile {
    DataStage stage = DataStage::no_index;
    std::string path;
    std::string index_path;
    Block index_table;
    int32_t records = 0;
    DataFileTables tables;
    Block palette;
    int32_t palette_record = -1;  // where the palette block was found
    int32_t failed_record = -1;   // the record at which the palette search failed
    // The line of the failure met (the index table's load, or the palette
    // search's record); none when nothing failed or the failure is silent.
    std::optional<Diagnostic> diagnostic;
};

// Opens the data file at path as far as it goes, reporting nothing.
DataFile open_data_file(const Reading& io, TextMode text, const std::string& path);

// The records of an opened data file, read through io; they read its
// blocks, and go before it does.
DataFileEntries data_file_entries(const Reading& io, const DataFile& data);

}  // namespace varnex
