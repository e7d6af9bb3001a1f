#include "drivers/archive_pair.h"

#include "base/path_rule.h"
#include "containers/region_loader.h"

namespace varnex {

bool ArchiveEntries::selected(int32_t i) const {
    const DirEntry e = dir_entry_at(directory_, i);
    if (e.kind == 0) return false;
    return !names_.shared || e.group == group_;
}

std::string ArchiveEntries::output_name(int32_t i, EntryResult result) const {
    return archive_output_name(names_, dir_entry_at(directory_, i).kind, i, result);
}

EntryResult ArchiveEntries::load(int32_t i, Block& block, int32_t& size) const {
    return load_archive_entry(io_, reading_, path_, i, block, size);
}

void open_archive_pair(const RunContext& run, ArchivePair& pair, bool past_no_palette) {
    const Reading io = run.reading();
    const std::optional<PairNames> names = pair_names(pair.conversion, run.dos_paths());
    if (!names) {
        pair.stage = PairStage::bad_conversion_name;
        run.reporter.notice(msg::conversion_file_unknown);
        return;
    }
    pair.names = *names;
    pair.reading.dir_bytes = pair.names.dir_bytes;

    if (load_file_region(io, pair.control, pair.reading.dir_bytes, 0, pair.control_dir) < 0) {
        pair.stage = PairStage::no_control_directory;
        return;
    }
    if (pair.names.shared) pair.reading.shared_dir = pair.control_dir.data();

    // In shared-directory mode the palette is searched among the control group's records.
    const ArchiveEntries candidates(io, pair.reading, pair.control, pair.control_dir.data(), pair.control_group,
                                    pair.names);
    const PaletteSearch search =
        find_palette_block(candidates, pair.palette, &pair.palette_record, &pair.failed_record);
    const int32_t met = search == PaletteSearch::found ? pair.palette_record : pair.failed_record;
    if (met >= 0) pair.search_entry = dir_entry_at(pair.control_dir.data(), met);
    pair.reading.palette = pair.palette.data();
    if (search != PaletteSearch::found) {
        pair.stage = search == PaletteSearch::failed ? PairStage::palette_entry_failed : PairStage::no_palette;
        if (!past_no_palette) return;
    }

    if (!pair.names.shared) {
        pair.control_dir.reset();
        if (load_file_region(io, pair.conversion, pair.reading.dir_bytes, 0, pair.conversion_dir) < 0) {
            pair.stage = PairStage::no_conversion_directory;
            return;
        }
    }
    if (search == PaletteSearch::found) pair.stage = PairStage::ready;
}

ArchiveEntries conversion_entries(const RunContext& run, const ArchivePair& pair) {
    return ArchiveEntries(run.reading(), pair.reading, pair.conversion, pair.walked_directory(),
                          pair.names.conversion_group, pair.names);
}

}  // namespace varnex
