// An archive pair opened for a run: the directory size and sharing taken
// from the conversion archive's name, the palette block found among the
// control archive's entries, and the directory the conversion walks.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "containers/archive.h"
#include "containers/archive_names.h"
#include "drivers/entry_source.h"
#include "base/text_mode.h"
#include "base/byte_source.h"

namespace varnex {

// The records of one archive of the pair as a walk takes them.
class ArchiveEntries final : public EntrySource {
public:
    // group: in shared-directory mode, only records of this group are walked.
    ArchiveEntries(const Reading& io, const ArchiveTables& tables, std::string path, const uint8_t* directory,
                   uint8_t group, const PairNames& names)
        : io_(io), tables_(tables), path_(std::move(path)), directory_(directory), group_(group), names_(names) {}

    int32_t records() const override { return tables_.dir_bytes / kDirEntrySize; }
    bool selected(int32_t i) const override;
    int32_t stored_size(int32_t i) const override { return dir_entry_at(directory_, i).stored_size; }
    std::string output_name(int32_t i, EntryResult result) const override;
    Load load(int32_t i) const override;

private:
    Reading io_;
    const ArchiveTables& tables_;
    std::string path_;
    const uint8_t* directory_;
    uint8_t group_;
    const PairNames& names_;
};

// How far opening a pair got.
enum class PairStage {
    bad_conversion_name,   // varnex notices "コンバートファイルが特定出来ません"
    no_control_directory,  // the control archive's directory failed to load
    palette_entry_failed,  // an entry of the palette search failed
    no_palette,            // the search found no palette block (noticed by varnex)
    no_conversion_directory,
    ready,
};

// An archive pair as far as it opened: what its names tell, the blocks the
// walk reads through, and what stopped it. It owns its blocks; the pointers
// of tables point into them and stay good when it is moved.
struct ArchivePair {
    PairStage stage = PairStage::bad_conversion_name;
    std::string control;
    std::string conversion;
    uint8_t control_group = 0;
    PairNames names;
    ArchiveTables tables;
    Block control_dir;
    Block conversion_dir;  // empty in shared-directory mode
    Block palette;
    int32_t palette_record = -1;  // where the palette block was found
    // The control archive's record at which the palette search failed
    // (record -1: it did not), its failure reported.
    int32_t failed_record = -1;
    DirEntry search_entry{};  // the record of palette_record, or of failed_record
    // The line of the last failure met (a directory's load, or the palette
    // search's record); none when nothing failed or the failure is silent.
    std::optional<Diagnostic> diagnostic;

    const uint8_t* walked_directory() const { return names.shared ? control_dir.data() : conversion_dir.data(); }
};

// Opens the pair of control and conversion archives (the control archive's
// group number given) as far as it goes, reporting nothing. Without a
// palette block (none found, or the search failed) the conversion archive's
// directory is loaded only when past_no_palette is set (a listing goes on; a
// conversion stops there).
ArchivePair open_archive_pair(const Reading& io, TextMode text, const std::string& control,
                              const std::string& conversion, uint8_t control_group, bool past_no_palette);

// The conversion archive's records of an opened pair, read through io;
// they read the pair's blocks, and go before the pair does.
ArchiveEntries conversion_entries(const Reading& io, const ArchivePair& pair);

}  // namespace varnex
