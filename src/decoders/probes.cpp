/*
 * Recognises two data layouts by range checks alone, one from bytes in memory, the other by
 * consuming input, which must be repositioned before the records are read again.
 */
#include "decoders/probes.h"

namespace varnex {

bool is_sgd_image(const uint8_t* block) {
    if (block[0] != 'S') return false;
    if (block[1] != 'G') return false;
    if (block[2] < 1 || block[2] > 80) return false;
    if (block[3] < 1 || block[3] > 200) return false;
    return true;
}

FrameScan scan_frame_records(ByteSource& input, uint8_t kind) {
    const int prefix = kind == kKindN ? 2 : 0;
    for (;;) {
        int bytes[6];
        for (int k = 0; k < prefix + 4; ++k) {
            bytes[k] = input.get();
            // The data ending before a record decides is no list.
            if (bytes[k] < 0) return input.failed() ? FrameScan::read_error : FrameScan::not_list;
        }
        const int x = prefix ? (bytes[0] & 0x7F) : 0;
        const int width = bytes[prefix];
        const int height = bytes[prefix + 1];
        const int end_mark = bytes[prefix + 2];
        // This comes before the end-mark test, so an invalid last record still rejects the list;
        // at x 70, width 10 passes and 11 fails.
        if (width == 0 || height == 0 || x + width > 80) return FrameScan::not_list;
        if (end_mark == 255) return FrameScan::list;
    }
}

}  // namespace varnex
