#include "containers/region_loader.h"

#include <cerrno>
#include <limits>

namespace varnex {
namespace {

bool read_pieces(ByteSource& input, uint8_t* dst, int32_t size) {
    while (size > 0) {
        const int32_t piece = size < kMaxTransfer ? size : kMaxTransfer;
        if (input.read(dst, static_cast<size_t>(piece)) != static_cast<size_t>(piece)) return false;
        size -= piece;
        dst += piece;
    }
    return true;
}

}  // namespace

int32_t load_file_region(const Reading& io, const std::string& path, int32_t size, int32_t offset, Block& block) {
    if (size <= 0) {
        const int64_t length = io.files.size_of(path);
        if (length < 0) {
            report_system_error(io.reporter, path, errno);
            return -1;
        }
        // A length beyond the signed 32-bit range cannot be a block.
        size = length > std::numeric_limits<int32_t>::max() ? -1 : static_cast<int32_t>(length);
    }

    Block loaded = Block::allocate(io.heap, size);
    if (!loaded) {
        report(io.reporter, msg::alloc_failed);
        return -1;
    }
    const std::unique_ptr<ByteSource> input = io.files.open(path);
    if (input == nullptr) {
        report(io.reporter, msg::open_failed, path);
        return -1;
    }
    if (offset > 0 && !input->seek(offset)) {
        report(io.reporter, msg::region_seek_failed);
        return -1;
    }
    if (!read_pieces(*input, loaded.data(), size)) {
        report(io.reporter, msg::region_read_failed);
        return -1;
    }
    block = std::move(loaded);
    return size;
}

Block read_block(Heap& heap, Reporter& reporter, ByteSource& input, int32_t size) {
    Block block = Block::allocate(heap, size);
    if (!block) {
        report(reporter, msg::alloc_failed);
        return Block{};
    }
    if (!read_pieces(input, block.data(), size)) {
        report(reporter, msg::block_read_failed);
        return Block{};
    }
    return block;
}

}  // namespace varnex
