/*
 * Expands a type F stream by reading 16-bit flag words, low byte first, whose bits choose between
 * literals and copies from earlier output, until an end marker or an error.
 */
#include "reference_decoder.h"

namespace varnex::bench {

int64_t reference_expand_type_f(FILE* stream, std::vector<uint8_t>& out, size_t capacity) {
    out.resize(capacity);
    size_t n = 0;
    for (;;) {
        const int f0 = std::fgetc(stream), f1 = std::fgetc(stream);
        if (f0 == EOF || f1 == EOF) return -1;
        const unsigned flags = static_cast<unsigned>(f0 | (f1 << 8));
        for (int bit = 15; bit >= 0; --bit) {
            if (!((flags >> bit) & 1u)) {
                const int b = std::fgetc(stream);
                if (b == EOF || n >= capacity) return -1;
                out[n++] = static_cast<uint8_t>(b);
                continue;
            }
            const int w0 = std::fgetc(stream), w1 = std::fgetc(stream);
            if (w0 == EOF || w1 == EOF) return -1;
            const unsigned w = static_cast<unsigned>(w0 | (w1 << 8));
            size_t length = w & 15u;
            // Lengths 1 to 15 fit in the word; zero calls for another byte, giving up to 255, or
            // ending the stream when it is zero too.
            if (length == 0) {
                const int b = std::fgetc(stream);
                if (b == EOF) return -1;
                if (b == 0) return static_cast<int64_t>(n);
                length = static_cast<size_t>(b);
            }
            // The word 0xFFF3 means length 3 at distance 1, which repeats the last byte three
            // times.
            const size_t distance = 4096 - (w >> 4);
            if (distance > n || length > capacity - n) return -1;
            for (size_t k = 0; k < length; ++k, ++n) out[n] = out[n - distance];
        }
    }
}

}  // namespace varnex::bench
