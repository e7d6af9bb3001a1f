/*
 * Converts one indexed data file in two passes over the same records. The first pass loads entries
 * until it meets the palette block, which is kept and published in g_palette; the second starts
 * again at record 0, names each entry by its load result and writes it. The index table goes into
 * g_index_table before either pass, since the entry calls take no table argument. The first failed
 * load or write ends the run with 1.
 */
#include "drivers/convert_data_file.h"

#include <cstdio>
#include <string>

#include "containers/data_file.h"
#include "containers/entry_result.h"
#include "containers/region_loader.h"
#include "decoders/sprite_set.h"
#include "drivers/progress.h"
#include "front/messages.h"
#include "front/output_dir.h"
#include "platform/path_rule.h"
#include "output/output_file.h"
#include "platform/byte_order.h"
#include "platform/heap.h"

namespace varnex {
namespace {

// Clears both globals on every return path, so neither keeps an address inside the blocks that
// convert_data_file owns once it has returned.
struct DataRunState {
    ~DataRunState() {
        g_index_table = nullptr;
        g_palette = nullptr;
    }
};

// The index table beside the data file: same drive, directory and base name.
std::string index_table_path(const std::string& data_file) {
    const PathParts parts = split_path(data_file);
    return parts.drive + parts.directory + parts.base + ".IDX";
}

}  // namespace

int convert_data_file(int argc, char** argv) {
    DataRunState state;
    std::string out_dir;
    if (!prepare_output_dir(argc == 3 ? argv[2] : nullptr, out_dir)) return 1;

    const std::string data_file = argv[1];
    Block table;
    const int32_t table_size = load_file_region(index_table_path(data_file), 0, 0, table);
    if (table_size < 0) {
        std::puts(msg::index_unreadable.sjis);
        return 1;
    }
    g_index_table = table.data();
    // Integer division: bytes after the last full index entry make no record, and an empty table
    // gives 0 records and so ends at the palette check.
    const int32_t records = table_size / kIdxEntrySize;

    g_palette = nullptr;
    Block palette;
    for (int32_t i = 0; i < records; ++i) {
        Block block;
        int32_t size = 0;
        const int result = load_data_entry(data_file, i, block, size);
        if (result == kEntryFailed) return 1;
        if (result == kEntryStored && size == kPaletteBlockSize) {
            palette = std::move(block);
            break;
        }
    }
    if (!palette) {
        std::puts(msg::no_palette.sjis);
        return 1;
    }
    g_palette = palette.data();

    for (int32_t i = 0; i < records; ++i) {
        const uint32_t figure_before = free_heap_figure();
        const int32_t stored_size = read_le32(table.data() + kIdxEntrySize * i + 28);
        std::string name;
        std::string extension;
        index_entry_name(name, extension, i);

        Block block;
        int32_t size = 0;
        const int result = load_data_entry(data_file, i, block, size);
        if (result == kEntryFailed) return 1;
        name += result == kEntrySgImage ? ".SGD" : result == kEntrySpriteSet ? ".KT2" : extension;

        print_progress(name, stored_size, size);
        if (write_output_file(out_dir, name, block.data(), size) == 0) return 1;
        // Released before the check, so that the entry's own block does not show up as a change in
        // the free-heap figure.
        block.reset();
        check_heap_after_entry(figure_before);
    }
    return 0;
}

}  // namespace varnex
