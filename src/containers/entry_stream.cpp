#include "containers/entry_stream.h"

#include "containers/entry_result.h"
#include "containers/region_loader.h"
#include "decoders/probes.h"
#include "front/messages.h"
#include "platform/printable.h"
#include "front/report_error.h"
#include "platform/host_path.h"

namespace varnex {

bool EntryStream::open(const std::string& path) {
    file_ = host_fopen_read(path);
    if (file_ == nullptr) {
        report_error(msg::open_failed.sjis, printable(path).c_str());
        return false;
    }
    return true;
}

bool EntryStream::seek(int32_t offset) {
    if (std::fseek(file_, offset, SEEK_SET) != 0) {
        report_error(msg::seek_failed.sjis);
        return false;
    }
    return true;
}

int read_stored(FILE* stream, int32_t stored_size, Block& block, int32_t& size, bool sg_test) {
    Block stored = read_block(stream, stored_size);
    if (!stored) return kEntryFailed;
    const int result = sg_test && stored_size > kSgProbeMinimum && is_sgd_image(stored.data()) ? kEntrySgImage : kEntryStored;
    block = std::move(stored);
    size = stored_size;
    return result;
}

}  // namespace varnex
