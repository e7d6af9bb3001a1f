#include "decoders/probes.h"

#include "front/messages.h"
#include "front/report_error.h"

namespace varnex {

int is_sgd_image(const uint8_t* block) {
    if (block[0] != 'S') return 0;
    if (block[1] != 'G') return 0;
    if (block[2] < 1 || block[2] > 80) return 0;
    if (block[3] < 1 || block[3] > 200) return 0;
    return 1;
}

int scan_frame_records(FILE* stream, int kind) {
    const int prefix = kind == kKindN ? 2 : 0;
    for (;;) {
        int bytes[6];
        for (int k = 0; k < prefix + 4; ++k) {
            bytes[k] = std::getc(stream);
            if (bytes[k] == EOF) {
                if (std::ferror(stream)) {
                    report_error(msg::data_read_failed.sjis);
                    return -1;
                }
                return 0;  // the data ends before a record decides: not a list
            }
        }
        const int x = prefix ? (bytes[0] & 0x7F) : 0;
        const int width = bytes[prefix];
        const int height = bytes[prefix + 1];
        const int end_mark = bytes[prefix + 2];
        if (width == 0 || height == 0 || x + width > 80) return 0;
        if (end_mark == 255) return 1;
    }
}

}  // namespace varnex
