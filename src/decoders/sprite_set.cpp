#include "decoders/sprite_set.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "base/byte_order.h"
#include "decoders/capacity.h"
#include "decoders/output_pages.h"
#include "decoders/probes.h"
#include "decoders/stream_reader.h"

namespace varnex {
namespace {

// Position of number in the list, or -1 when it is absent.
int32_t palette_position(const uint16_t* list, int32_t count, uint16_t number) {
    for (int32_t k = 0; k < count; ++k)
        if (list[k] == number) return k;
    return -1;
}

// Most input one group can take: a flag word and 16 long references; and
// the spare bytes that literal runs may read past it.
constexpr size_t kMaxPlaneGroup = 2 + 16 * 4;
constexpr size_t kWholePlaneGroup = kMaxPlaneGroup + 16;

enum class Step { more, end, truncated, before_start, over_capacity };

// One flag group of the plane stream, its words big-endian, its units 4
// bytes. In memory, a run of clear bits is copied as one run of literals:
// a literal that does not fit fails the whole build, so one test covers the
// run. Each check stands before the access it guards.
template <class In>
Step plane_group(In& in, uint8_t* dst, int32_t capacity, int32_t& t) {
    const int f0 = in.byte();
    if (In::kChecked && f0 < 0) return Step::truncated;  // flag word cut short
    const int f1 = in.byte();
    if (In::kChecked && f1 < 0) return Step::truncated;
    unsigned flags = (static_cast<unsigned>(f0) << 8) | static_cast<unsigned>(f1);
    for (int left = 16; left > 0;) {
        if ((flags & 0x8000u) == 0) {
            int run = 1;
            if constexpr (!In::kChecked) run = std::min(left, std::countl_zero(static_cast<uint16_t>(flags)));
            const int32_t bytes = 4 * run;
            if (bytes > capacity - t) return Step::over_capacity;
            if constexpr (In::kChecked) {
                for (int k = 0; k < 4; ++k) {
                    const int b = in.byte();
                    if (b < 0) return Step::truncated;  // literal cut short
                    dst[t + k] = static_cast<uint8_t>(b);
                }
            } else {
                copy_literals(dst + t, in.p, static_cast<size_t>(bytes), static_cast<size_t>(capacity - t));
                in.p += bytes;
            }
            t += bytes;
            left -= run;
            flags = (flags << run) & 0xFFFFu;
            continue;
        }
        const int w0 = in.byte();
        if (In::kChecked && w0 < 0) return Step::truncated;  // reference word cut short
        const int w1 = in.byte();
        if (In::kChecked && w1 < 0) return Step::truncated;
        const unsigned w = (static_cast<unsigned>(w0) << 8) | static_cast<unsigned>(w1);
        int32_t count = static_cast<int32_t>(w & 7u);
        if (count == 0) {
            const int c0 = in.byte();
            if (In::kChecked && c0 < 0) return Step::truncated;  // count cut short
            const int c1 = in.byte();
            if (In::kChecked && c1 < 0) return Step::truncated;
            count = (c0 << 8) | c1;
            if (count == 0) return Step::end;
        }
        // The count is taken in full: up to 4 * 65535 bytes.
        const int32_t length = 4 * count;
        const int32_t distance = 4 * (8192 - static_cast<int32_t>(w >> 3));
        if (length > capacity - t) return Step::over_capacity;
        if (distance > t) return Step::before_start;
        copy_back(dst + t, static_cast<size_t>(distance), static_cast<size_t>(length),
                  static_cast<size_t>(capacity - t));
        t += length;
        --left;
        flags = (flags << 1) & 0xFFFFu;
    }
    return Step::more;
}

// Expands the plane stream after the header part; t is the running size.
DecodeStatus expand_planes(ByteSource& input, OutputPages& pages, uint8_t* dst, int32_t capacity, int32_t& t) {
    StreamReader in(input);
    Step step = Step::more;
    while (step == Step::more) {
        pages.reach(t, in.taken());
        if (in.fill(kWholePlaneGroup) >= kWholePlaneGroup) {
            WholeGroupInput group{in.cur()};
            step = plane_group(group, dst, capacity, t);
            in.advance(static_cast<size_t>(group.p - in.cur()));
        } else {
            NearEndInput group{in};
            step = plane_group(group, dst, capacity, t);
        }
    }
    switch (step) {
        case Step::truncated: return DecodeStatus::truncated;
        case Step::before_start: return DecodeStatus::before_start;
        case Step::over_capacity: return DecodeStatus::over_capacity;
        default: break;
    }
    return in.give_back() ? DecodeStatus::accepted : DecodeStatus::seek_failed;
}

Decoded failure(DecodeStatus s) { return {s, {}, 0}; }

}  // namespace

Decoded build_sprite_set(Heap& heap, ByteSource& input, uint8_t kind, int32_t stored_size, const uint8_t* palette) {
    const int64_t start = input.tell();
    if (start < 0) return failure(DecodeStatus::tell_failed);

    const bool with_prefix = kind == kKindN;
    const int32_t record_size = with_prefix ? 6 : 4;

    // First pass: count the records up to the end mark.
    int32_t records = 0;
    for (;;) {
        ++records;
        if (!input.skip(with_prefix ? 4 : 2)) return failure(DecodeStatus::seek_failed);
        const int end_mark = input.get();
        if (end_mark < 0) return failure(DecodeStatus::truncated);
        if (!input.skip(1)) return failure(DecodeStatus::seek_failed);
        if (end_mark == 255) break;
        if (records >= kMaxSpriteRecords) return failure(DecodeStatus::too_many_records);
    }

    Block list_block = Block::allocate(heap, 2 * records);
    if (!list_block) return failure(DecodeStatus::alloc_failed);
    auto* list = reinterpret_cast<uint16_t*>(list_block.data());
    int32_t palettes = 0;

    // Second pass: the palette numbers in the order of first use.
    if (!input.seek(start)) return failure(DecodeStatus::seek_failed);
    for (int32_t r = 0; r < records; ++r) {
        if (!input.skip(with_prefix ? 5 : 3)) return failure(DecodeStatus::seek_failed);
        const int number = input.get();
        if (number < 0) return failure(DecodeStatus::truncated);
        if (palette_position(list, palettes, static_cast<uint16_t>(number)) < 0)
            list[palettes++] = static_cast<uint16_t>(number);
    }
    if (!input.seek(start)) return failure(DecodeStatus::seek_failed);

    int32_t t = 8 + kPaletteSize * palettes + record_size * records;
    Block out = allocate_output_block(heap);
    const int32_t capacity = out.capacity();
    if (t > capacity) return failure(DecodeStatus::over_capacity);
    uint8_t* const dst = out.data();

    dst[0] = 'K';
    dst[1] = 'T';
    dst[2] = '2';
    dst[3] = kind;
    write_le16(dst + 4, static_cast<uint32_t>(records));
    write_le16(dst + 6, static_cast<uint32_t>(palettes));
    uint8_t* p = dst + 8;
    for (int32_t k = 0; k < palettes; ++k, p += kPaletteSize) {
        if (palette != nullptr)
            std::memcpy(p, palette + 2 + kPaletteSize * list[k], kPaletteSize);
        else
            std::memset(p, 0, kPaletteSize);
    }

    // Third pass: the records, renumbered into the palette list.
    for (int32_t r = 0; r < records; ++r, p += record_size) {
        if (input.read(p, static_cast<size_t>(record_size)) != static_cast<size_t>(record_size))
            return failure(DecodeStatus::truncated);
        uint8_t& number = p[record_size - 1];
        // The list holds every number the second pass read; a record that
        // names another has changed under us and is no data to trust.
        const int32_t position = palette_position(list, palettes, number);
        if (position < 0) return failure(DecodeStatus::palette_changed);
        number = static_cast<uint8_t>(position);
    }
    list_block.reset();

    // The plane stream is the rest of the entry, after the records.
    OutputPages pages(heap, dst, capacity, int64_t{stored_size} - int64_t{record_size} * records);
    const DecodeStatus planes = expand_planes(input, pages, dst, capacity, t);
    if (planes != DecodeStatus::accepted) return failure(planes);
    if (t > stored_size) return {DecodeStatus::accepted, std::move(out), t};
    return failure(DecodeStatus::declined);
}

}  // namespace varnex
