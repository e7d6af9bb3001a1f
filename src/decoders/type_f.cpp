#include "decoders/type_f.h"

#include <cstring>

#include "decoders/capacity.h"
#include "decoders/probes.h"
#include "front/messages.h"
#include "front/report_error.h"

namespace varnex {

Block expand_type_f(FILE* stream, int32_t stored_size, int32_t& out_size) {
    Block out = allocate_output_block();
    const int32_t capacity = out.capacity();
    uint8_t* const dst = out.data();
    int32_t n = 0;

    auto fail = [&](const Message& m) {
        report_error(m.sjis);
        out_size = -1;
        return Block{};
    };

    for (;;) {
        const int f0 = getc_unlocked(stream);
        const int f1 = getc_unlocked(stream);
        if (f0 == EOF || f1 == EOF) return fail(msg::data_read_failed);
        const unsigned flags = static_cast<unsigned>(f0) | (static_cast<unsigned>(f1) << 8);

        for (int bit = 15; bit >= 0; --bit) {
            if (((flags >> bit) & 1u) == 0) {
                if (n + 1 > capacity) return fail(msg::expand_capacity);
                const int b = getc_unlocked(stream);
                if (b == EOF) return fail(msg::data_read_failed);
                dst[n++] = static_cast<uint8_t>(b);
                continue;
            }

            const int w0 = getc_unlocked(stream);
            const int w1 = getc_unlocked(stream);
            if (w0 == EOF || w1 == EOF) return fail(msg::data_read_failed);
            const unsigned w = static_cast<unsigned>(w0) | (static_cast<unsigned>(w1) << 8);
            int32_t length = static_cast<int32_t>(w & 0x0Fu);
            if (length == 0) {
                const int b = getc_unlocked(stream);
                if (b == EOF) return fail(msg::data_read_failed);
                length = b;
                if (length == 0) goto end_marker;
            }
            const int32_t distance = 4096 - static_cast<int32_t>(w >> 4);
            if (length > capacity - n) return fail(msg::expand_capacity);
            if (distance > n) return fail(msg::data_read_failed);  // before the first output byte

            uint8_t* to = dst + n;
            const uint8_t* from = to - distance;
            if (distance >= length) {
                std::memcpy(to, from, static_cast<size_t>(length));
            } else {
                for (int32_t k = 0; k < length; ++k) to[k] = from[k];
            }
            n += length;
        }
    }

end_marker:
    if (n > 0 && (n > stored_size || (n > kSgProbeMinimum && is_sgd_image(dst)))) {
        out.shrink(n);
        out_size = n;
        return out;
    }
    out_size = 0;
    return Block{};
}

}  // namespace varnex
