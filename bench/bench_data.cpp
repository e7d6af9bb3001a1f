/*
 * Fills a buffer to the requested size from a seeded shift-and-xor generator, so the same size and
 * seed give the same bytes in every run. At each step one random number decides between fresh
 * bytes and material that recurs.
 */
#include "bench_data.h"

#include <array>
#include <string>

namespace varnex::bench {
namespace {

struct Rng {
    uint32_t x;
    uint32_t next() {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    }
};

}  // namespace

test::Bytes mixed_content(size_t size, unsigned seed) {
    static const std::array<std::string, 16> words = {"sprite ", "palette ", "frame ", "plane ",  "width ", "height ",
                                                      "stage ",  "title ",   "bg ",    "castle ", "forest ", "dragon ",
                                                      "\x83t ",  "\x83@ ",   "\r\n",   "       "};
    Rng rng{0x12345u + seed};
    test::Bytes out;
    out.reserve(size);
    while (out.size() < size) {
        const uint32_t r = rng.next();
        // Two of the eight values, a quarter of the steps, add 2 to 5 noise bytes; higher bits of
        // r set that count.
        if ((r & 7) < 2) {
            // Noise that no reference covers.
            for (uint32_t k = 0; k < 2 + (r >> 8) % 4 && out.size() < size; ++k)
                out.push_back(static_cast<uint8_t>(rng.next()));
        } else {
            const std::string& w = words[(r >> 4) % words.size()];
            for (char c : w)
                if (out.size() < size) out.push_back(static_cast<uint8_t>(c));
        }
    }
    return out;
}

test::Bytes plane_content(size_t size, unsigned seed) {
    Rng rng{0x6789u + seed};
    size -= size % 4;
    test::Bytes out;
    out.reserve(size);
    while (out.size() < size) {
        const uint32_t r = rng.next();
        // The 64 bytes cover the largest distance, 4 * 16, so a repeat cannot reach before the
        // start.
        if ((r & 3) == 0 && out.size() >= 64) {
            // A repeat of an earlier row of the picture.
            const size_t back = 4 * (1 + (r >> 4) % 16);
            const size_t len = 4 * (1 + (r >> 12) % 24);
            // The source position advances as out grows, so a repeat may read its own output: back
            // 4 with len 96 writes one unit 24 times.
            for (size_t k = 0; k < len && out.size() < size; ++k) out.push_back(out[out.size() - back]);
        } else {
            for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(rng.next() & 0x0F));
        }
    }
    out.resize(size);
    return out;
}

std::vector<test::Frame> sample_frames() {
    return {test::frame(40, 100, 3), test::frame(40, 100, 4), test::frame(20, 50, 3)};
}

}  // namespace varnex::bench
