#include "decoders/type_f.h"

#include <bit>

#include "decoders/capacity.h"
#include "decoders/probes.h"
#include "decoders/stream_reader.h"
#include "front/messages.h"
#include "front/report_error.h"

namespace varnex {
namespace {

// Most input one group can take (a flag word and 16 long references), and
// the spare bytes that literal runs may read past it.
constexpr size_t kMaxGroup = 2 + 16 * 3;
constexpr size_t kFastInput = kMaxGroup + 16;

enum class Step { more, end, read_failure, capacity_failure };

// One reference: the word is taken, the length byte too when the nibble is 0.
// Checks come before the first byte is copied.
inline Step reference(unsigned w, int32_t length, uint8_t* dst, int32_t capacity, int32_t& n) {
    const int32_t distance = 4096 - static_cast<int32_t>(w >> 4);
    if (length > capacity - n) return Step::capacity_failure;
    if (distance > n) return Step::read_failure;  // before the first output byte
    copy_back(dst + n, static_cast<size_t>(distance), static_cast<size_t>(length), static_cast<size_t>(capacity - n));
    n += length;
    return Step::more;
}

// A group whose whole input is in memory: no end-of-input checks.
Step fast_group(const uint8_t*& p, uint8_t* dst, int32_t capacity, int32_t& n) {
    unsigned flags = static_cast<unsigned>(p[0]) | (static_cast<unsigned>(p[1]) << 8);
    p += 2;
    for (int left = 16; left > 0;) {
        if ((flags & 0x8000u) == 0) {
            // A run of clear bits is a run of literals. A literal that does
            // not fit fails the whole expansion, so one test covers the run.
            int run = flags == 0 ? left : std::countl_zero(static_cast<uint16_t>(flags));
            if (run > left) run = left;
            if (run > capacity - n) return Step::capacity_failure;
            copy_literals(dst + n, p, static_cast<size_t>(run), static_cast<size_t>(capacity - n));
            n += run;
            p += run;
            left -= run;
            flags = (flags << run) & 0xFFFFu;
            continue;
        }
        const unsigned w = static_cast<unsigned>(p[0]) | (static_cast<unsigned>(p[1]) << 8);
        p += 2;
        int32_t length = static_cast<int32_t>(w & 0x0Fu);
        if (length == 0) {
            length = *p++;
            if (length == 0) return Step::end;
        }
        const Step s = reference(w, length, dst, capacity, n);
        if (s != Step::more) return s;
        --left;
        flags = (flags << 1) & 0xFFFFu;
    }
    return Step::more;
}

// A group near the end of the input, byte by byte with every check.
Step slow_group(StreamReader& in, uint8_t* dst, int32_t capacity, int32_t& n) {
    const int f0 = in.get();
    const int f1 = in.get();
    if (f0 == EOF || f1 == EOF) return Step::read_failure;
    const unsigned flags = static_cast<unsigned>(f0) | (static_cast<unsigned>(f1) << 8);
    for (int bit = 15; bit >= 0; --bit) {
        if (((flags >> bit) & 1u) == 0) {
            if (1 > capacity - n) return Step::capacity_failure;
            const int b = in.get();
            if (b == EOF) return Step::read_failure;
            dst[n++] = static_cast<uint8_t>(b);
            continue;
        }
        const int w0 = in.get();
        const int w1 = in.get();
        if (w0 == EOF || w1 == EOF) return Step::read_failure;
        const unsigned w = static_cast<unsigned>(w0) | (static_cast<unsigned>(w1) << 8);
        int32_t length = static_cast<int32_t>(w & 0x0Fu);
        if (length == 0) {
            const int b = in.get();
            if (b == EOF) return Step::read_failure;
            length = b;
            if (length == 0) return Step::end;
        }
        const Step s = reference(w, length, dst, capacity, n);
        if (s != Step::more) return s;
    }
    return Step::more;
}

}  // namespace

Block expand_type_f(FILE* stream, int32_t stored_size, int32_t& out_size) {
    Block out = allocate_output_block();
    const int32_t capacity = out.capacity();
    uint8_t* const dst = out.data();
    int32_t n = 0;

    StreamReader in(stream);
    Step step = Step::more;
    while (step == Step::more) {
        if (in.fill(kFastInput) >= kFastInput) {
            const uint8_t* p = in.cur();
            step = fast_group(p, dst, capacity, n);
            in.advance(static_cast<size_t>(p - in.cur()));
        } else {
            step = slow_group(in, dst, capacity, n);
        }
    }

    if (step != Step::end) {
        report_error(step == Step::capacity_failure ? msg::expand_capacity.sjis : msg::data_read_failed.sjis);
        out_size = -1;
        return Block{};
    }
    in.give_back();
    if (n > 0 && (n > stored_size || (n > kSgProbeMinimum && is_sgd_image(dst)))) {
        out.shrink(n);
        out_size = n;
        return out;
    }
    out_size = 0;
    return Block{};
}

}  // namespace varnex
