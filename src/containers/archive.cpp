#include "containers/archive.h"

#include "containers/entry_result.h"
#include "containers/entry_stream.h"
#include "containers/region_loader.h"
#include "decoders/probes.h"
#include "decoders/sprite_set.h"
#include "decoders/type_f.h"
#include "platform/byte_order.h"
#include "platform/path_rule.h"

namespace varnex {

int16_t g_dir_bytes = 2048;
int16_t g_gr_mode = 0;
const uint8_t* g_shared_dir = nullptr;

uint8_t group_number(char letter) {
    const std::string upper = upper_ascii(std::string(1, letter));
    return static_cast<uint8_t>(static_cast<unsigned char>(upper[0]) - 65);
}

DirEntry dir_entry_at(const uint8_t* directory, int32_t index) {
    const uint8_t* r = directory + kDirEntrySize * index;
    return DirEntry{r[0], read_be24(r + 1), r[4], read_be24(r + 5)};
}

namespace {

// Converts the entry whose data starts at the stream's position.
int convert_entry(EntryStream& in, const DirEntry& e, Block& block, int32_t& size) {
    FILE* f = in.get();
    const bool framed = e.kind == kKindE || e.kind == kKindM || (e.kind == kKindN && g_gr_mode == 0);

    if (e.kind == kKindF && e.stored_size > 2) {
        int32_t expanded = 0;
        Block out = expand_type_f(f, e.stored_size, expanded);
        if (expanded < 0) return kEntryFailed;
        if (expanded == 0) {
            if (!in.seek(e.offset)) return kEntryFailed;
            return read_stored(f, e.stored_size, block, size);
        }
        const int result = expanded > kSgProbeMinimum && is_sgd_image(out.data()) ? kEntrySgImage : kEntryStored;
        block = std::move(out);
        size = expanded;
        return result;
    }

    if (framed && e.stored_size > 2) {
        const int list = scan_frame_records(f, e.kind);
        if (list < 0) return kEntryFailed;
        if (!in.seek(e.offset)) return kEntryFailed;
        if (list == 0) return read_stored(f, e.stored_size, block, size);

        int32_t built = 0;
        Block out = build_sprite_set(f, e.kind, e.stored_size, built);
        if (built < 0) return kEntryFailed;
        if (built == 0) {
            // No SG test: data that holds a valid list never begins with "S".
            if (!in.seek(e.offset)) return kEntryFailed;
            return read_stored(f, e.stored_size, block, size, false);
        }
        block = std::move(out);
        size = built;
        return kEntrySpriteSet;
    }

    return read_stored(f, e.stored_size, block, size);
}

}  // namespace

int load_archive_entry(const std::string& path, int32_t index, Block& block, int32_t& size) {
    DirEntry e;
    if (g_shared_dir != nullptr) {
        e = dir_entry_at(g_shared_dir, index);
    } else {
        Block directory;
        if (load_file_region(path, g_dir_bytes, 0, directory) < 0) return kEntryFailed;
        e = dir_entry_at(directory.data(), index);
        // The directory goes before the archive is opened for the data.
    }
    if (e.kind == 0) return kEntryFailed;

    EntryStream in;
    if (!in.open(path)) return kEntryFailed;
    if (!in.seek(e.offset)) return kEntryFailed;
    return convert_entry(in, e, block, size);
}

}  // namespace varnex
