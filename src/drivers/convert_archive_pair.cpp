/*
 * Converts the selected entries of a conversion archive into files, using a palette found in the
 * control archive. The conversion archive's name sets the directory size and the GR mode, which
 * must be known before a directory is loaded or searched. Process-wide variables hold these
 * settings and point to the shared directory and the palette, so two runs must not overlap. The
 * first failure ends the run with status 1, and files written before it remain.
 */
#include "drivers/convert_archive_pair.h"

#include <cstdio>
#include <string>

#include "containers/archive.h"
#include "containers/entry_result.h"
#include "containers/region_loader.h"
#include "decoders/sprite_set.h"
#include "drivers/progress.h"
#include "front/messages.h"
#include "front/output_dir.h"
#include "platform/path_rule.h"
#include "output/output_file.h"
#include "platform/heap.h"

namespace varnex {
namespace {

// The process-wide views point into blocks that this run owns; they are
// cleared on every way out so that nothing reads a released block.
struct PairRunState {
    // The mode and directory size are not reset here; each run sets them again before using them.
    ~PairRunState() {
        g_shared_dir = nullptr;
        g_palette = nullptr;
    }
};

// First stored entry of exactly 8194 bytes among the records that the search
// may load (in shared-directory mode, those of the control group). Returns
// false when an entry fails; palette stays empty when none qualifies.
bool find_palette(const std::string& control, const uint8_t* directory, int32_t records, uint8_t group,
                  Block& palette) {
    for (int32_t i = 0; i < records; ++i) {
        const DirEntry e = dir_entry_at(directory, i);
        // Records of kind 0 are skipped without a load.
        if (e.kind == 0) continue;
        if (g_gr_mode != 0 && e.group != group) continue;
        Block block;
        int32_t size = 0;
        const int result = load_archive_entry(control, i, block, size);
        // An entry that fails before the palette is reached ends the search, even if a later one
        // would qualify.
        if (result == kEntryFailed) return false;
        if (result == kEntryStored && size == kPaletteBlockSize) {
            palette = std::move(block);
            return true;
        }
    }
    // True with an empty palette means that none was found, so the caller has to test the block as
    // well.
    return true;
}

std::string output_name(uint8_t group, const std::string& stem, uint8_t kind, int32_t index) {
    char number[16];
    // Three digits are a minimum width. Group 1, stem "GR", kind 'S' and index 7 give "BGRS007".
    std::snprintf(number, sizeof number, "%03d", static_cast<int>(index));
    std::string name(1, static_cast<char>(static_cast<uint8_t>(group + 65)));
    name += stem;
    name += static_cast<char>(kind);
    name += number;
    return name;
}

}  // namespace

int convert_archive_pair(int argc, char** argv, uint8_t control_group) {
    PairRunState state;
    std::string out_dir;
    // Done before either archive is read, so a bad output directory stops the run early.
    if (!prepare_output_dir(argc == 4 ? argv[3] : nullptr, out_dir)) return 1;

    const std::string control = argv[1];
    const std::string conversion = argv[2];
    const PathParts parts = split_path(conversion);
    std::string stem = upper_ascii(parts.base);
    g_gr_mode = stem == "GR" ? 1 : 0;
    g_dir_bytes = (stem == "GR" || stem == "PELDOR2") ? 1024 : 2048;
    // Cut only after the comparisons above, which need the whole name: "PELDOR2" selects 1024
    // bytes and then becomes "PEL".
    if (stem.size() > 3) stem.resize(3);

    // The character after the dot is read below as the group, so the extension must have one.
    if (parts.extension.size() < 2) {
        std::puts(msg::conversion_file_unknown.sjis);
        return 1;
    }
    const uint8_t conversion_group = group_number(parts.extension[1]);
    const int32_t records = g_dir_bytes / kDirEntrySize;

    Block directory;
    if (load_file_region(control, g_dir_bytes, 0, directory) < 0) return 1;
    if (g_gr_mode != 0) g_shared_dir = directory.data();

    // No palette is known while the search loads its entries.
    g_palette = nullptr;
    Block palette;
    if (!find_palette(control, directory.data(), records, control_group, palette)) return 1;
    if (!palette) {
        std::puts(msg::no_palette.sjis);
        return 1;
    }
    g_palette = palette.data();

    // In GR mode the control directory stays loaded and is walked again, this time for the
    // conversion group. Otherwise the same block is released and refilled from the conversion
    // archive.
    if (g_gr_mode == 0) {
        directory.reset();
        if (load_file_region(conversion, g_dir_bytes, 0, directory) < 0) return 1;
    }

    for (int32_t i = 0; i < records; ++i) {
        const uint32_t figure_before = free_heap_figure();
        const DirEntry e = dir_entry_at(directory.data(), i);
        if (e.kind == 0) continue;
        if (g_gr_mode != 0 && e.group != conversion_group) continue;

        // The number is the record's index in the directory, so skipped records leave gaps in the
        // numbering.
        std::string name = output_name(conversion_group, stem, e.kind, i);
        Block block;
        int32_t size = 0;
        const int result = load_archive_entry(conversion, i, block, size);
        if (result == kEntryFailed) return 1;
        // Entries with other results, such as stored ones, keep the name without an extension.
        if (result == kEntrySgImage) name += ".SGD";
        if (result == kEntrySpriteSet) name += ".KT2";

        print_progress(name, e.stored_size, size);
        if (write_output_file(out_dir, name, block.data(), size) == 0) return 1;
        // Released before the check, so that the entry's own block does not count against the
        // figure taken at the start of the pass.
        block.reset();
        check_heap_after_entry(figure_before);
    }
    return 0;
}

}  // namespace varnex
