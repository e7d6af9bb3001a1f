/*
 * Fills a newly allocated block from a file or an open input. The two file loaders differ in who
 * owns the stream and share region_through, while read_block works on an input that is already
 * open. All of them read through read_pieces, and a short piece fails the whole load, so no partly
 * filled block is handed out.
 */
#include "containers/region_loader.h"

#include <cerrno>
#include <limits>

namespace varnex {
namespace {

bool read_pieces(ByteSource& input, uint8_t* dst, int32_t size) {
    while (size > 0) {
        // 70000 bytes go as 32768, 32768 and 4464.
        const int32_t piece = size < kMaxTransfer ? size : kMaxTransfer;
        if (input.read(dst, static_cast<size_t>(piece)) != static_cast<size_t>(piece)) return false;
        size -= piece;
        dst += piece;
    }
    return true;
}

// The region of size bytes at offset, through in, which opens the file.
Load region_through(Heap& heap, EntryStream& in, const std::string& path, int32_t size, int32_t offset) {
    // The block is taken before the file is opened, so when both would fail the allocation's line
    // is the one reported.
    Block loaded_block = Block::allocate(heap, size);
    if (!loaded_block) return failed_load(diagnostic_of(msg::alloc_failed));
    if (auto why = in.open(path)) return failed_load(std::move(*why));
    if (offset > 0 && !in.input().seek(offset)) return failed_load(diagnostic_of(msg::region_seek_failed));
    if (!read_pieces(in.input(), loaded_block.data(), size)) return failed_load(diagnostic_of(msg::region_read_failed));
    return loaded(EntryResult::stored, std::move(loaded_block), size);
}

}  // namespace

Load load_file_region(const Reading& io, const std::string& path, int32_t size, int32_t offset) {
    if (size <= 0) {
        const int64_t length = io.files.size_of(path);
        // errno is used at once, before another call can change it.
        if (length < 0) return failed_load(system_error_of(path, errno));
        // A length beyond the signed 32-bit range cannot be a block.
        size = length > std::numeric_limits<int32_t>::max() ? -1 : static_cast<int32_t>(length);
    }
    // This stream is local, so the file closes on return while the block goes to the caller.
    EntryStream in(io.files);
    return region_through(io.heap, in, path, size, offset);
}

Load load_file_start(Heap& heap, EntryStream& in, const std::string& path, int32_t size) {
    // Offset 0 skips the seek: the region starts where opening leaves the input.
    return region_through(heap, in, path, size, 0);
}

Load read_block(Heap& heap, ByteSource& input, int32_t size) {
    // Allocated before the first read, so a refused size leaves the input's position as it was.
    Block block = Block::allocate(heap, size);
    if (!block) return failed_load(diagnostic_of(msg::alloc_failed));
    if (!read_pieces(input, block.data(), size)) return failed_load(diagnostic_of(msg::block_read_failed));
    return loaded(EntryResult::stored, std::move(block), size);
}

}  // namespace varnex
