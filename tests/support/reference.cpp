/*
 * Works out results straight from the input bytes, giving nothing when data is cut short, a copy
 * reaches too far back or the capacity is exceeded. Both expanders read 16-bit flag words from bit
 * 15 down: a clear bit is a literal, a set bit a copy from earlier output, and a zero in the
 * extended count ends the stream. They differ in byte order and unit size.
 */
#include "support/reference.h"

namespace varnex::test {

// Reads four bytes, which the caller must provide; stored_entry makes sure of them by its size
// test.
bool sg_header(const uint8_t* b) {
    return b[0] == 'S' && b[1] == 'G' && b[2] >= 1 && b[2] <= 80 && b[3] >= 1 && b[3] <= 200;
}

std::optional<Bytes> expand_type_f_reference(Span in, size_t capacity) {
    Bytes out;
    size_t at = 0;
    auto next = [&](int& v) {
        if (at >= in.size()) return false;
        v = in[at++];
        return true;
    };
    for (;;) {
        int f0, f1;
        if (!next(f0) || !next(f1)) return std::nullopt;
        const unsigned flags = static_cast<unsigned>(f0 | (f1 << 8));
        for (int bit = 15; bit >= 0; --bit) {
            if (!(flags & (1u << bit))) {
                int b;
                if (!next(b) || out.size() + 1 > capacity) return std::nullopt;
                out.push_back(static_cast<uint8_t>(b));
                continue;
            }
            int w0, w1;
            if (!next(w0) || !next(w1)) return std::nullopt;
            const unsigned w = static_cast<unsigned>(w0 | (w1 << 8));
            // The low four bits are the length, the upper twelve give the distance: 0xFFF3 means
            // length 3 and distance 1, so the last byte is written three more times.
            size_t length = w & 15u;
            if (length == 0) {
                int b;
                if (!next(b)) return std::nullopt;
                // The end mark counts whatever distance the word holds, and input after it is
                // ignored.
                if (b == 0) return out;
                length = static_cast<size_t>(b);
            }
            const size_t distance = 4096 - (w >> 4);
            if (distance > out.size() || out.size() + length > capacity) return std::nullopt;
            // Goes byte by byte, since a copy longer than its distance reads bytes it has just
            // written.
            for (size_t k = 0; k < length; ++k) {
                const uint8_t b = out[out.size() - distance];
                out.push_back(b);
            }
        }
    }
}

int scan_frame_records_reference(Span in, bool prefixed, size_t* position) {
    const size_t record = prefixed ? 6 : 4;
    const size_t p = prefixed ? 2 : 0;
    size_t stop = 0;
    int result = 0;
    for (size_t at = 0;; at += record) {
        if (at + record > in.size()) {
            stop = in.size();  // the data ends inside the record
            break;
        }
        const int x = prefixed ? (in[at] & 0x7F) : 0;
        const int width = in[at + p];
        const int height = in[at + p + 1];
        stop = at + record;
        // A bad record fails even when it carries the 255 mark, and stop already lies behind it.
        // With x 70, width 10 reaches 80 and passes; width 11 does not.
        if (width == 0 || height == 0 || x + width > 80) break;
        if (in[at + p + 2] == 255) {
            result = 1;
            break;
        }
    }
    if (position != nullptr) *position = stop;
    return result;
}

std::optional<Bytes> build_sprite_set_reference(Span in, uint8_t kind, const uint8_t* palette,
                                                size_t capacity) {
    const size_t rs = kind == 'N' ? 6 : 4;
    size_t records = 0;
    for (;;) {
        if ((records + 1) * rs > in.size()) return std::nullopt;
        const bool last = in[records * rs + rs - 2] == 255;
        ++records;
        if (last) break;
        // The header has two bytes for the count, so 65535 records without an end mark are
        // refused.
        if (records >= 65535) return std::nullopt;
    }
    // The builder holds its palette list (2 bytes a record) while it sizes
    // its output block from the free heap, so the block is that much smaller.
    if (capacity <= 2 * records) return std::nullopt;
    // The test above keeps this from wrapping.
    capacity -= 2 * records;
    std::vector<uint8_t> used;  // palette numbers in order of first use
    auto position = [&](uint8_t number) {
        for (size_t k = 0; k < used.size(); ++k)
            if (used[k] == number) return static_cast<uint8_t>(k);
        used.push_back(number);
        return static_cast<uint8_t>(used.size() - 1);
    };
    // The palette numbers are collected before the header is sized; later calls only look them up.
    // Numbers 5, 2, 5 become 0, 1, 0, and three 'N' records then need 8 + 64 + 18 = 90 bytes.
    for (size_t r = 0; r < records; ++r) position(in[r * rs + rs - 1]);

    const size_t header = 8 + 32 * used.size() + rs * records;
    if (header > capacity) return std::nullopt;
    Bytes out = {'K', 'T', '2', kind, static_cast<uint8_t>(records), static_cast<uint8_t>(records >> 8),
                 static_cast<uint8_t>(used.size()), static_cast<uint8_t>(used.size() >> 8)};
    // A given palette must hold 2 + 32 * (number + 1) bytes for the highest number used; null
    // yields zeros.
    for (uint8_t number : used)
        for (int k = 0; k < 32; ++k) out.push_back(palette ? palette[2 + 32 * number + k] : 0);
    for (size_t r = 0; r < records; ++r) {
        out.insert(out.end(), in.begin() + static_cast<long>(r * rs), in.begin() + static_cast<long>(r * rs + rs - 1));
        out.push_back(position(in[r * rs + rs - 1]));
    }

    size_t at = records * rs;
    auto word = [&](unsigned& w) {
        if (at + 2 > in.size()) return false;
        // High byte first, unlike the words in expand_type_f_reference.
        w = (unsigned{in[at]} << 8) | in[at + 1];
        at += 2;
        return true;
    };
    for (;;) {
        unsigned flags;
        if (!word(flags)) return std::nullopt;
        for (int bit = 15; bit >= 0; --bit) {
            if (!(flags & (1u << bit))) {
                if (at + 4 > in.size() || out.size() + 4 > capacity) return std::nullopt;
                out.insert(out.end(), in.begin() + static_cast<long>(at), in.begin() + static_cast<long>(at + 4));
                at += 4;
                continue;
            }
            unsigned w;
            if (!word(w)) return std::nullopt;
            size_t count = w & 7u;
            if (count == 0) {
                unsigned c;
                if (!word(c)) return std::nullopt;
                if (c == 0) return out;
                count = c;
            }
            // Counts and distances are in units of four bytes: 0xFFFA gives count 2 and distance
            // 4, so the last four bytes are repeated twice. The header is already in out, so a
            // copy may reach back into it.
            const size_t distance = 4 * (8192 - (w >> 3));
            if (distance > out.size() || out.size() + 4 * count > capacity) return std::nullopt;
            for (size_t k = 0; k < 4 * count; ++k) {
                const uint8_t b = out[out.size() - distance];
                out.push_back(b);
            }
        }
    }
}

Entry stored_entry(Span file, int64_t offset, int32_t stored_size, uint32_t heap_budget, bool sg_test) {
    Entry e;
    if (stored_size <= 0 || static_cast<uint32_t>(stored_size) > heap_budget) return e;
    // Negative values are ruled out before the casts, and the sum of the two cannot wrap in 64
    // bits.
    if (offset < 0 || static_cast<uint64_t>(offset) + static_cast<uint64_t>(stored_size) > file.size()) return e;
    e.bytes.assign(file.begin() + offset, file.begin() + offset + stored_size);
    // An entry of 36 bytes or fewer gets 0 even if its header matches.
    e.result = sg_test && stored_size > 36 && sg_header(e.bytes.data()) ? 1 : 0;
    return e;
}

}  // namespace varnex::test
