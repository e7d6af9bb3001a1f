#include "decoders/sprite_set.h"

#include <bit>
#include <cstring>

#include "decoders/capacity.h"
#include "decoders/probes.h"
#include "decoders/stream_reader.h"
#include "front/messages.h"
#include "front/report_error.h"
#include "platform/byte_order.h"

namespace varnex {

const uint8_t* g_palette = nullptr;

namespace {

bool skip(FILE* stream, long count) { return std::fseek(stream, count, SEEK_CUR) == 0; }

// Position of number in the list, or -1 when it is absent.
int32_t find_palette(const uint16_t* list, int32_t count, uint16_t number) {
    for (int32_t k = 0; k < count; ++k)
        if (list[k] == number) return k;
    return -1;
}

// Most input one group can take: a flag word and 16 long references.
constexpr size_t kMaxPlaneGroup = 2 + 16 * 4;
constexpr size_t kFastPlaneInput = kMaxPlaneGroup + 16;

enum class PlaneStep { more, end, read_failure, capacity_failure };

// One reference, its word and count already taken. The count is taken in
// full: up to 4 * 65535 bytes.
inline PlaneStep plane_reference(unsigned w, int32_t count, uint8_t* dst, int32_t capacity, int32_t& t) {
    const int32_t length = 4 * count;
    const int32_t distance = 4 * (8192 - static_cast<int32_t>(w >> 3));
    if (length > capacity - t) return PlaneStep::capacity_failure;
    if (distance > t) return PlaneStep::read_failure;  // before the start of the block
    copy_back(dst + t, static_cast<size_t>(distance), static_cast<size_t>(length), static_cast<size_t>(capacity - t));
    t += length;
    return PlaneStep::more;
}

// A group whose whole input is in memory: no end-of-input checks.
PlaneStep fast_plane_group(const uint8_t*& p, uint8_t* dst, int32_t capacity, int32_t& t) {
    unsigned flags = (static_cast<unsigned>(p[0]) << 8) | static_cast<unsigned>(p[1]);
    p += 2;
    for (int left = 16; left > 0;) {
        if ((flags & 0x8000u) == 0) {
            // A run of clear bits is a run of 4-byte literals. A literal that
            // does not fit fails the whole build, so one test covers the run.
            int run = flags == 0 ? left : std::countl_zero(static_cast<uint16_t>(flags));
            if (run > left) run = left;
            const int32_t bytes = 4 * run;
            if (bytes > capacity - t) return PlaneStep::capacity_failure;
            copy_literals(dst + t, p, static_cast<size_t>(bytes), static_cast<size_t>(capacity - t));
            t += bytes;
            p += bytes;
            left -= run;
            flags = (flags << run) & 0xFFFFu;
            continue;
        }
        const unsigned w = (static_cast<unsigned>(p[0]) << 8) | static_cast<unsigned>(p[1]);
        p += 2;
        int32_t count = static_cast<int32_t>(w & 7u);
        if (count == 0) {
            count = (static_cast<int32_t>(p[0]) << 8) | p[1];
            p += 2;
            if (count == 0) return PlaneStep::end;
        }
        const PlaneStep s = plane_reference(w, count, dst, capacity, t);
        if (s != PlaneStep::more) return s;
        --left;
        flags = (flags << 1) & 0xFFFFu;
    }
    return PlaneStep::more;
}

// A group near the end of the input, with every check.
PlaneStep slow_plane_group(StreamReader& in, uint8_t* dst, int32_t capacity, int32_t& t) {
    const int f0 = in.get();
    if (f0 == EOF) return PlaneStep::read_failure;
    const int f1 = in.get();
    if (f1 == EOF) return PlaneStep::read_failure;
    const unsigned flags = (static_cast<unsigned>(f0) << 8) | static_cast<unsigned>(f1);
    for (int bit = 15; bit >= 0; --bit) {
        if (((flags >> bit) & 1u) == 0) {
            if (4 > capacity - t) return PlaneStep::capacity_failure;
            for (int k = 0; k < 4; ++k) {
                const int b = in.get();
                if (b == EOF) return PlaneStep::read_failure;
                dst[t + k] = static_cast<uint8_t>(b);
            }
            t += 4;
            continue;
        }
        const int w0 = in.get();
        if (w0 == EOF) return PlaneStep::read_failure;
        const int w1 = in.get();
        if (w1 == EOF) return PlaneStep::read_failure;
        const unsigned w = (static_cast<unsigned>(w0) << 8) | static_cast<unsigned>(w1);
        int32_t count = static_cast<int32_t>(w & 7u);
        if (count == 0) {
            const int c0 = in.get();
            if (c0 == EOF) return PlaneStep::read_failure;
            const int c1 = in.get();
            if (c1 == EOF) return PlaneStep::read_failure;
            count = (c0 << 8) | c1;
            if (count == 0) return PlaneStep::end;
        }
        const PlaneStep s = plane_reference(w, count, dst, capacity, t);
        if (s != PlaneStep::more) return s;
    }
    return PlaneStep::more;
}

// Expands the plane stream after the header part; t is the running size.
// Returns false after reporting a failure.
bool expand_planes(FILE* stream, uint8_t* dst, int32_t capacity, int32_t& t) {
    StreamReader in(stream);
    PlaneStep step = PlaneStep::more;
    while (step == PlaneStep::more) {
        if (in.fill(kFastPlaneInput) >= kFastPlaneInput) {
            const uint8_t* p = in.cur();
            step = fast_plane_group(p, dst, capacity, t);
            in.advance(static_cast<size_t>(p - in.cur()));
        } else {
            step = slow_plane_group(in, dst, capacity, t);
        }
    }
    if (step == PlaneStep::end) {
        in.give_back();
        return true;
    }
    report_error(step == PlaneStep::capacity_failure ? msg::expand_capacity.sjis : msg::data_read_failed.sjis);
    return false;
}

}  // namespace

Block build_sprite_set(FILE* stream, uint8_t kind, int32_t stored_size, int32_t& out_size) {
    // Every failure below leaves it so.
    out_size = -1;
    const long start = std::ftell(stream);
    if (start < 0) {
        report_error(msg::tell_failed.sjis);
        return Block{};
    }

    const bool with_prefix = kind == kKindN;
    const int32_t record_size = with_prefix ? 6 : 4;

    // First pass: count the records up to the end mark.
    int32_t records = 0;
    for (;;) {
        ++records;
        if (!skip(stream, with_prefix ? 4 : 2)) {
            report_error(msg::seek_failed.sjis);
            return Block{};
        }
        const int end_mark = getc_unlocked(stream);
        if (end_mark == EOF) {
            report_error(msg::data_read_failed.sjis);
            return Block{};
        }
        if (!skip(stream, 1)) {
            report_error(msg::seek_failed.sjis);
            return Block{};
        }
        if (end_mark == 255) break;
        if (records >= kMaxSpriteRecords) {
            report_error(msg::expand_capacity.sjis);
            return Block{};
        }
    }

    Block list_block = Block::allocate(2 * records);
    if (!list_block) {
        report_error(msg::alloc_failed.sjis);
        return Block{};
    }
    auto* list = reinterpret_cast<uint16_t*>(list_block.data());
    int32_t palettes = 0;

    // Second pass: the palette numbers in the order of first use.
    if (std::fseek(stream, start, SEEK_SET) != 0) {
        report_error(msg::seek_failed.sjis);
        return Block{};
    }
    for (int32_t r = 0; r < records; ++r) {
        if (!skip(stream, with_prefix ? 5 : 3)) {
            report_error(msg::seek_failed.sjis);
            return Block{};
        }
        const int number = getc_unlocked(stream);
        if (number == EOF) {
            report_error(msg::data_read_failed.sjis);
            return Block{};
        }
        if (find_palette(list, palettes, static_cast<uint16_t>(number)) < 0)
            list[palettes++] = static_cast<uint16_t>(number);
    }
    if (std::fseek(stream, start, SEEK_SET) != 0) {
        report_error(msg::seek_failed.sjis);
        return Block{};
    }

    int32_t t = 8 + kPaletteSize * palettes + record_size * records;
    Block out = allocate_output_block();
    const int32_t capacity = out.capacity();
    if (t > capacity) {
        report_error(msg::expand_capacity.sjis);
        return Block{};
    }
    uint8_t* const dst = out.data();

    dst[0] = 'K';
    dst[1] = 'T';
    dst[2] = '2';
    dst[3] = kind;
    write_le16(dst + 4, static_cast<uint32_t>(records));
    write_le16(dst + 6, static_cast<uint32_t>(palettes));
    uint8_t* p = dst + 8;
    for (int32_t k = 0; k < palettes; ++k, p += kPaletteSize) {
        if (g_palette != nullptr)
            std::memcpy(p, g_palette + 2 + kPaletteSize * list[k], kPaletteSize);
        else
            std::memset(p, 0, kPaletteSize);
    }

    // Third pass: the records, renumbered into the palette list.
    for (int32_t r = 0; r < records; ++r, p += record_size) {
        if (std::fread(p, 1, static_cast<size_t>(record_size), stream) != static_cast<size_t>(record_size)) {
            report_error(msg::data_read_failed.sjis);
            return Block{};
        }
        uint8_t& number = p[record_size - 1];
        // The list holds every number the second pass read; a record that
        // names another has changed under us and is no data to trust.
        const int32_t position = find_palette(list, palettes, number);
        if (position < 0) {
            report_error(msg::data_read_failed.sjis);
            return Block{};
        }
        number = static_cast<uint8_t>(position);
    }
    list_block.reset();

    if (!expand_planes(stream, dst, capacity, t)) return Block{};

    if (t > stored_size) {
        out_size = t;
        return out;
    }
    out_size = 0;
    return Block{};
}

}  // namespace varnex
