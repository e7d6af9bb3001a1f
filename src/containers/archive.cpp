/*
 * Loads one archive entry: finds its directory record, goes to its data and picks a decoder by the
 * entry's kind. The record comes from the shared directory when there is one, else from the start
 * of the file that also holds the data. Decoders and scans move the input, so it is put back to
 * the entry's offset before the same data is read again. Data that a decoder declines is read as
 * stored; an error ends the load.
 */
#include "containers/archive.h"

#include "base/byte_order.h"
#include "base/path_rule.h"
#include "containers/entry_stream.h"
#include "containers/region_loader.h"
#include "decoders/probes.h"
#include "decoders/sprite_set.h"
#include "decoders/type_f.h"

namespace varnex {

// Either case gives the same number: 'c' and 'C' are 2. Other characters wrap within a byte, so
// '1' gives 49 - 65 = 240.
uint8_t group_number(char letter) {
    const std::string upper = upper_ascii(std::string(1, letter));
    return static_cast<uint8_t>(static_cast<unsigned char>(upper[0]) - 65);
}

// Undoes group_number, wrapping the same way: 2 gives 'C' and 240 gives '1'.
char group_letter(uint8_t group) { return static_cast<char>(static_cast<uint8_t>(group + 65)); }

bool kind_holds_frame_list(uint8_t kind, bool shared_directory) {
    return kind == kKindE || kind == kKindM || (kind == kKindN && !shared_directory);
}

// Uses bytes 0 to 8 of the record. The index is not checked here, so the caller must keep it
// inside the directory. The 24-bit values come out from 0 to 16777215, never negative.
DirEntry dir_entry_at(const uint8_t* directory, int32_t index) {
    const uint8_t* r = directory + kDirEntrySize * index;
    return DirEntry{r[0], read_be24(r + 1), r[4], read_be24(r + 5)};
}

namespace {

// Converts the entry whose data starts at the input's position.
Load convert_entry(const Reading& io, const ArchiveTables& archives, EntryStream& in, const DirEntry& e) {
    Heap& heap = io.heap;
    ByteSource& input = in.input();
    // With a shared directory, kind N entries are stored data.
    const bool framed = kind_holds_frame_list(e.kind, archives.shared_dir != nullptr);

    // Entries of 2 bytes or less try no decoder, whatever their kind, and fall through to the
    // plain read at the end.
    if (e.kind == kKindF && e.stored_size > 2) {
        Decoded d = expand_type_f(heap, input, e.stored_size);
        if (failed(d.status)) return failed_load(decode_failure(d.status));
        if (d.status == DecodeStatus::declined) {
            // The declined attempt may have used up input, and the plain read must start at the
            // entry's first byte.
            if (auto why = in.seek(e.offset)) return failed_load(std::move(*why));
            return read_stored(heap, input, e.stored_size, io.mode);
        }
        // The size is tested first, so the probe sees only blocks longer than kSgProbeMinimum.
        const bool sg = d.size > kSgProbeMinimum && is_sgd_image(d.block.data());
        return loaded(sg ? EntryResult::sg_image : EntryResult::stored, std::move(d.block), d.size);
    }

    if (framed && e.stored_size > 2) {
        // A first pass only decides whether the data is a frame list; the sprite set is then built
        // from a second reading. A read error is reported before the seek, not mistaken for data
        // that is no list.
        const FrameScan list = scan_frame_records(input, e.kind);
        if (list == FrameScan::read_error) return failed_load(diagnostic_of(msg::data_read_failed));
        if (auto why = in.seek(e.offset)) return failed_load(std::move(*why));
        if (list == FrameScan::not_list) return read_stored(heap, input, e.stored_size, io.mode);

        Decoded d = build_sprite_set(heap, input, e.kind, e.stored_size, archives.palette);
        if (failed(d.status)) return failed_load(decode_failure(d.status));
        if (d.status == DecodeStatus::declined) {
            // No SG test: data that holds a valid list never begins with "S".
            if (auto why = in.seek(e.offset)) return failed_load(std::move(*why));
            return read_stored(heap, input, e.stored_size, io.mode, false);
        }
        return loaded(EntryResult::sprite_set, std::move(d.block), d.size);
    }

    return read_stored(heap, input, e.stored_size, io.mode);
}

}  // namespace

Load load_archive_entry(const Reading& io, const ArchiveTables& archives, const std::string& path,
                        int32_t index) {
    DirEntry e;
    EntryStream in(io.files);
    if (archives.shared_dir != nullptr) {
        e = dir_entry_at(archives.shared_dir, index);
        // Kind 0 gives an empty Load, which is not a failure. With a shared directory this is
        // known before the file is opened.
        if (e.kind == 0) return Load{};
        if (auto why = in.open(path)) return failed_load(std::move(*why));
    } else {
        // One opening serves the directory and the data of the entry.
        Load directory = load_file_start(io.heap, in, path, archives.dir_bytes);
        if (directory.failed()) return directory;
        // The record's values are copied out, so e stays good after the directory's block is
        // released.
        e = dir_entry_at(directory.block.data(), index);
        // The directory's block goes before the data's is taken.
        if (e.kind == 0) return Load{};
    }
    if (auto why = in.seek(e.offset)) return failed_load(std::move(*why));
    return convert_entry(io, archives, in, e);
}

}  // namespace varnex
