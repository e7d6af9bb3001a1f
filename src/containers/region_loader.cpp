#include "containers/region_loader.h"

#include <sys/stat.h>

#include <limits>

#include "front/messages.h"
#include "platform/printable.h"
#include "front/report_error.h"
#include "platform/host_path.h"

namespace varnex {
namespace {

bool read_pieces(FILE* stream, uint8_t* dst, int32_t size) {
    while (size > 0) {
        const int32_t piece = size < kMaxTransfer ? size : kMaxTransfer;
        if (std::fread(dst, 1, static_cast<size_t>(piece), stream) != static_cast<size_t>(piece)) return false;
        size -= piece;
        dst += piece;
    }
    return true;
}

}  // namespace

int32_t load_file_region(const std::string& path, int32_t size, int32_t offset, Block& block) {
    const std::string shown = printable(path);
    if (size <= 0) {
        struct stat st;
        if (host_stat(path, &st) != 0) {
            report_error(msg::path_errno.sjis, shown.c_str());
            return -1;
        }
        // A length beyond the signed 32-bit range cannot be a block.
        size = st.st_size > std::numeric_limits<int32_t>::max() ? -1 : static_cast<int32_t>(st.st_size);
    }

    Block loaded = Block::allocate(size);
    if (!loaded) {
        report_error(msg::alloc_failed.sjis);
        return -1;
    }
    FILE* stream = host_fopen_read(path);
    if (stream == nullptr) {
        report_error(msg::open_failed.sjis, shown.c_str());
        return -1;
    }
    if (offset > 0 && std::fseek(stream, offset, SEEK_SET) != 0) {
        report_error(msg::region_seek_failed.sjis);
        std::fclose(stream);
        return -1;
    }
    if (!read_pieces(stream, loaded.data(), size)) {
        report_error(msg::region_read_failed.sjis);
        std::fclose(stream);
        return -1;
    }
    std::fclose(stream);
    block = std::move(loaded);
    return size;
}

Block read_block(FILE* stream, int32_t size) {
    Block block = Block::allocate(size);
    if (!block) {
        report_error(msg::alloc_failed.sjis);
        return Block{};
    }
    if (!read_pieces(stream, block.data(), size)) {
        report_error(msg::block_read_failed.sjis);
        return Block{};
    }
    return block;
}

}  // namespace varnex
