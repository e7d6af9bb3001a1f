/*
 * Opens a control and a conversion archive step by step and hands back how far it got. The
 * conversion archive's name comes first, because it gives the directory size and the sharing that
 * the later loads depend on. The control directory is then loaded and searched for the palette,
 * and last comes the conversion directory, unless the control directory serves for both.
 * ArchiveEntries refers to the pair's tables, names and directory without owning them, so the pair
 * must outlive it.
 */
#include "drivers/archive_pair.h"

#include "base/path_rule.h"
#include "containers/region_loader.h"

namespace varnex {

bool ArchiveEntries::selected(int32_t i) const {
    // Kind 0 marks a record that is passed over. The group counts only in shared-directory mode,
    // where one directory lists records of several groups.
    const DirEntry e = dir_entry_at(directory_, i);
    if (e.kind == 0) return false;
    return !names_.shared || e.group == group_;
}

std::string ArchiveEntries::output_name(int32_t i, EntryResult result) const {
    return archive_output_name(names_, dir_entry_at(directory_, i).kind, i, result);
}

Load ArchiveEntries::load(int32_t i) const { return load_archive_entry(io_, tables_, path_, i); }

ArchivePair open_archive_pair(const Reading& io, TextMode text, const std::string& control,
                              const std::string& conversion, uint8_t control_group, bool past_no_palette) {
    ArchivePair pair;
    pair.control = control;
    pair.conversion = conversion;
    pair.control_group = control_group;
    const std::optional<PairNames> names = pair_names(pair.conversion, text);
    if (!names) {
        pair.stage = PairStage::bad_conversion_name;
        return pair;
    }
    pair.names = *names;
    pair.tables.dir_bytes = pair.names.dir_bytes;

    Load control_dir = load_file_region(io, pair.control, pair.tables.dir_bytes, 0);
    if (control_dir.failed()) {
        pair.stage = PairStage::no_control_directory;
        pair.diagnostic = std::move(control_dir.diagnostic);
        return pair;
    }
    pair.control_dir = std::move(control_dir.block);
    // Set before the search, whose loads go through these tables.
    if (pair.names.shared) pair.tables.shared_dir = pair.control_dir.data();

    // In shared-directory mode the palette is searched among the control group's records.
    const ArchiveEntries candidates(io, pair.tables, pair.control, pair.control_dir.data(), pair.control_group,
                                    pair.names);
    PaletteSearch search = find_palette_block(candidates);
    pair.palette = std::move(search.palette);
    pair.palette_record = search.record;
    pair.failed_record = search.failed_record;
    pair.diagnostic = std::move(search.diagnostic);
    // A search that neither found a block nor failed at a record leaves met at -1 and search_entry
    // zeroed. The record is copied here because the control directory may be released below.
    const int32_t met = search.outcome == PaletteOutcome::found ? pair.palette_record : pair.failed_record;
    if (met >= 0) pair.search_entry = dir_entry_at(pair.control_dir.data(), met);
    pair.tables.palette = pair.palette.data();
    if (search.outcome != PaletteOutcome::found) {
        pair.stage =
            search.outcome == PaletteOutcome::failed ? PairStage::palette_entry_failed : PairStage::no_palette;
        // When the run goes on, the stage set above stays, unless loading the conversion directory
        // fails and replaces both stage and diagnostic.
        if (!past_no_palette) return pair;
    }

    if (!pair.names.shared) {
        // The control directory is no longer needed: the palette has its own block and the walk
        // reads the conversion directory.
        pair.control_dir.reset();
        Load conversion_dir = load_file_region(io, pair.conversion, pair.tables.dir_bytes, 0);
        if (conversion_dir.failed()) {
            pair.stage = PairStage::no_conversion_directory;
            pair.diagnostic = std::move(conversion_dir.diagnostic);
            return pair;
        }
        pair.conversion_dir = std::move(conversion_dir.block);
    }
    if (search.outcome == PaletteOutcome::found) pair.stage = PairStage::ready;
    return pair;
}

ArchiveEntries conversion_entries(const Reading& io, const ArchivePair& pair) {
    return ArchiveEntries(io, pair.tables, pair.conversion, pair.walked_directory(), pair.names.conversion_group,
                          pair.names);
}

}  // namespace varnex
