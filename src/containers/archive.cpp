#include "containers/archive.h"

#include "base/byte_order.h"
#include "base/path_rule.h"
#include "containers/entry_stream.h"
#include "containers/region_loader.h"
#include "decoders/probes.h"
#include "decoders/sprite_set.h"
#include "decoders/type_f.h"

namespace varnex {

uint8_t group_number(char letter) {
    const std::string upper = upper_ascii(std::string(1, letter));
    return static_cast<uint8_t>(static_cast<unsigned char>(upper[0]) - 65);
}

char group_letter(uint8_t group) { return static_cast<char>(static_cast<uint8_t>(group + 65)); }

bool kind_holds_frame_list(uint8_t kind, bool shared_directory) {
    return kind == kKindE || kind == kKindM || (kind == kKindN && !shared_directory);
}

DirEntry dir_entry_at(const uint8_t* directory, int32_t index) {
    const uint8_t* r = directory + kDirEntrySize * index;
    return DirEntry{r[0], read_be24(r + 1), r[4], read_be24(r + 5)};
}

namespace {

// Converts the entry whose data starts at the input's position.
EntryResult convert_entry(const Reading& io, const ArchiveReading& archives, EntryStream& in, const DirEntry& e,
                          Block& block, int32_t& size) {
    ByteSource& input = in.input();
    // With a shared directory, kind N entries are stored data.
    const bool framed = kind_holds_frame_list(e.kind, archives.shared_dir != nullptr);

    if (e.kind == kKindF && e.stored_size > 2) {
        Decoded d = expand_type_f(io.heap, input, e.stored_size);
        if (failed(d.status)) {
            report_decode_failure(io.reporter, d.status);
            return EntryResult::failed;
        }
        if (d.status == DecodeStatus::declined) {
            if (!in.seek(e.offset)) return EntryResult::failed;
            return read_stored(io, input, e.stored_size, block, size);
        }
        const bool sg = d.size > kSgProbeMinimum && is_sgd_image(d.block.data());
        block = std::move(d.block);
        size = d.size;
        return sg ? EntryResult::sg_image : EntryResult::stored;
    }

    if (framed && e.stored_size > 2) {
        const FrameScan list = scan_frame_records(input, e.kind);
        if (list == FrameScan::read_error) {
            report(io.reporter, msg::data_read_failed);
            return EntryResult::failed;
        }
        if (!in.seek(e.offset)) return EntryResult::failed;
        if (list == FrameScan::not_list) return read_stored(io, input, e.stored_size, block, size);

        Decoded d = build_sprite_set(io.heap, input, e.kind, e.stored_size, archives.palette);
        if (failed(d.status)) {
            report_decode_failure(io.reporter, d.status);
            return EntryResult::failed;
        }
        if (d.status == DecodeStatus::declined) {
            // No SG test: data that holds a valid list never begins with "S".
            if (!in.seek(e.offset)) return EntryResult::failed;
            return read_stored(io, input, e.stored_size, block, size, false);
        }
        block = std::move(d.block);
        size = d.size;
        return EntryResult::sprite_set;
    }

    return read_stored(io, input, e.stored_size, block, size);
}

}  // namespace

EntryResult load_archive_entry(const Reading& io, const ArchiveReading& archives, const std::string& path,
                               int32_t index, Block& block, int32_t& size) {
    DirEntry e;
    if (archives.shared_dir != nullptr) {
        e = dir_entry_at(archives.shared_dir, index);
    } else {
        Block directory;
        if (load_file_region(io, path, archives.dir_bytes, 0, directory) < 0) return EntryResult::failed;
        e = dir_entry_at(directory.data(), index);
        // The directory goes before the archive is opened for the data.
    }
    if (e.kind == 0) return EntryResult::failed;

    EntryStream in(io);
    if (!in.open(path)) return EntryResult::failed;
    if (!in.seek(e.offset)) return EntryResult::failed;
    return convert_entry(io, archives, in, e, block, size);
}

}  // namespace varnex
