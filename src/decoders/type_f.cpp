#include "decoders/type_f.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "decoders/capacity.h"
#include "decoders/output_pages.h"
#include "decoders/probes.h"
#include "decoders/stream_reader.h"

namespace varnex {
namespace {

// Most input one group can take (a flag word and 16 long references), and
// the spare bytes that literal runs may read past it.
constexpr size_t kMaxGroup = 2 + 16 * 3;
constexpr size_t kWholeGroup = kMaxGroup + 16;

// The most one group can write: 16 references of 255 bytes, and the 16
// bytes that a piece of a copy may write past its end.
constexpr int32_t kMostGroupOutput = 16 * 255 + 16;
// The longest distance: with this much output, no reference reaches before
// the first byte.
constexpr int32_t kLongestDistance = 4096;

enum class Step { more, end, truncated, before_start, over_capacity };

// One flag group. In memory, a run of clear bits is copied as one run of
// literals: a literal that does not fit fails the whole expansion, so one
// test covers the run. Each check stands before the access it guards.
template <class In>
Step type_f_group(In& in, uint8_t* dst, int32_t capacity, int32_t& n) {
    const int f0 = in.byte();
    const int f1 = in.byte();
    if (In::kChecked && (f0 < 0 || f1 < 0)) return Step::truncated;  // flag word cut short
    unsigned flags = static_cast<unsigned>(f0) | (static_cast<unsigned>(f1) << 8);
    for (int left = 16; left > 0;) {
        if ((flags & 0x8000u) == 0) {
            int run = 1;
            if constexpr (!In::kChecked) run = std::min(left, std::countl_zero(static_cast<uint16_t>(flags)));
            if (run > capacity - n) return Step::over_capacity;
            if constexpr (In::kChecked) {
                const int b = in.byte();
                if (b < 0) return Step::truncated;  // literal cut short
                dst[n] = static_cast<uint8_t>(b);
            } else {
                copy_literals(dst + n, in.p, static_cast<size_t>(run), static_cast<size_t>(capacity - n));
                in.p += run;
            }
            n += run;
            left -= run;
            flags = (flags << run) & 0xFFFFu;
            continue;
        }
        const int w0 = in.byte();
        const int w1 = in.byte();
        if (In::kChecked && (w0 < 0 || w1 < 0)) return Step::truncated;  // reference word cut short
        const unsigned w = static_cast<unsigned>(w0) | (static_cast<unsigned>(w1) << 8);
        int32_t length = static_cast<int32_t>(w & 0x0Fu);
        if (length == 0) {
            length = in.byte();
            if (length < 0) return Step::truncated;  // length byte cut short
            if (length == 0) return Step::end;
        }
        const int32_t distance = 4096 - static_cast<int32_t>(w >> 4);
        if (length > capacity - n) return Step::over_capacity;
        if (distance > n) return Step::before_start;
        copy_back(dst + n, static_cast<size_t>(distance), static_cast<size_t>(length),
                  static_cast<size_t>(capacity - n));
        n += length;
        --left;
        flags = (flags << 1) & 0xFFFFu;
    }
    return Step::more;
}

// Flag groups while each is known to fit: the caller has checked that no
// reference can reach before the first output byte (there is a distance's
// worth of output), and before each group the loop checks that the whole
// group is in memory and that the block has room for the most a group can
// write. Those checks guard every access of the group, so its items need
// none of their own.
// A group is taken as runs of literals, each followed by a reference: a
// run (perhaps empty) is always copied as 16 bytes, which leaves the run's
// length as the only thing that varies, and no branch between the kinds.
Step type_f_roomy_groups(const uint8_t*& input, const uint8_t* input_end, uint8_t* dst, int32_t capacity,
                         int32_t& n) {
    const uint8_t* p = input;
    uint8_t* out = dst + n;
    uint8_t* const out_end = dst + capacity;
    // The flag bits at the top, and below them one set bit that stops the
    // last run: after the 16th item it stands alone at the top.
    constexpr uint32_t kDone = 0x80000000u;
    Step step = Step::more;
    while (step == Step::more && input_end - p >= static_cast<ptrdiff_t>(kWholeGroup) &&
           out_end - out >= kMostGroupOutput) {
        uint32_t flags = (static_cast<uint32_t>(p[0]) << 16) | (static_cast<uint32_t>(p[1]) << 24) | 0x8000u;
        p += 2;
        for (;;) {
            const int run = std::countl_zero(flags);
            std::memcpy(out, p, 16);
            out += run;
            p += run;
            flags <<= run;
            if (flags == kDone) break;
            const unsigned w = static_cast<unsigned>(p[0]) | (static_cast<unsigned>(p[1]) << 8);
            p += 2;
            size_t length = w & 0x0Fu;
            if (length == 0) {
                length = *p++;
                if (length == 0) {
                    step = Step::end;
                    break;
                }
            }
            const size_t distance = 4096 - (w >> 4);
            const uint8_t* from = out - distance;
            if (distance >= 16) {
                // Each 16-byte piece reads only bytes already written.
                std::memcpy(out, from, 16);
                for (size_t k = 16; k < length; k += 16) std::memcpy(out + k, from + k, 16);
            } else {
                copy_back(out, distance, length, length + 16);
            }
            out += length;
            flags <<= 1;
        }
    }
    n = static_cast<int32_t>(out - dst);
    input = p;
    return step;
}

}  // namespace

Decoded expand_type_f(Heap& heap, ByteSource& input, int32_t stored_size) {
    Block out = allocate_output_block(heap);
    const int32_t capacity = out.capacity();
    uint8_t* const dst = out.data();
    int32_t n = 0;
    OutputPages pages(heap, dst, capacity, stored_size);

    StreamReader in(input);
    Step step = Step::more;
    while (step == Step::more) {
        pages.reach(n, in.taken());
        if (in.fill(kWholeGroup) >= kWholeGroup) {
            if (n >= kLongestDistance && capacity - n >= kMostGroupOutput) {
                const uint8_t* p = in.cur();
                step = type_f_roomy_groups(p, in.cur() + in.available(), dst, capacity, n);
                in.advance(static_cast<size_t>(p - in.cur()));
                continue;
            }
            WholeGroupInput group{in.cur()};
            step = type_f_group(group, dst, capacity, n);
            in.advance(static_cast<size_t>(group.p - in.cur()));
        } else {
            NearEndInput group{in};
            step = type_f_group(group, dst, capacity, n);
        }
    }

    switch (step) {
        case Step::truncated: return {DecodeStatus::truncated, {}, 0};
        case Step::before_start: return {DecodeStatus::before_start, {}, 0};
        case Step::over_capacity: return {DecodeStatus::over_capacity, {}, 0};
        default: break;
    }
    if (!in.give_back()) return {DecodeStatus::seek_failed, {}, 0};
    if (n > 0 && (n > stored_size || (n > kSgProbeMinimum && is_sgd_image(dst)))) {
        out.shrink(n);
        return {DecodeStatus::accepted, std::move(out), n};
    }
    return {DecodeStatus::declined, {}, 0};
}

}  // namespace varnex
