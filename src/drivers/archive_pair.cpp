#include "drivers/archive_pair.h"

#include <cstdio>

#include "containers/region_loader.h"
#include "platform/path_rule.h"

namespace varnex {

std::optional<PairNames> pair_names(const std::string& conversion, bool dos_path) {
    const PathParts parts = split_path(conversion, dos_path);
    PairNames names;
    names.stem = upper_ascii(parts.base);
    names.shared = names.stem == "GR";
    names.dir_bytes = (names.stem == "GR" || names.stem == "PELDOR2") ? 1024 : 2048;
    if (names.stem.size() > 3) names.stem.resize(3);
    if (parts.extension.size() < 2) return std::nullopt;
    names.conversion_group = group_number(parts.extension[1]);
    return names;
}

bool ArchiveEntries::selected(int32_t i) const {
    const DirEntry e = dir_entry_at(directory_, i);
    if (e.kind == 0) return false;
    return !names_.shared || e.group == group_;
}

std::string archive_output_name(const PairNames& names, uint8_t kind, int32_t index, EntryResult result) {
    char number[16];
    std::snprintf(number, sizeof number, "%03d", static_cast<int>(index));
    std::string name(1, static_cast<char>(static_cast<uint8_t>(names.conversion_group + 65)));
    name += names.stem;
    name += static_cast<char>(kind);
    name += number;
    if (result == EntryResult::sg_image) name += ".SGD";
    if (result == EntryResult::sprite_set) name += ".KT2";
    return name;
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
