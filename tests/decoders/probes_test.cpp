/*
 * Checks two yes-or-no probes against tables of hand-written bytes: one looks at a four-byte image
 * head in memory, the other walks frame records in a stream. The stream cases go through a helper
 * that returns the verdict, the final stream position and the captured stderr text, so a case
 * fails if the scan reads too far or prints something, even when its verdict is right.
 */
#include "decoders/probes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "diagnostics/messages.h"
#include "platform/file_source.h"
#include "support/formats.h"

namespace varnex::test {
namespace {


TEST(IsSgdImage, AcceptsOnlyTheUpperCaseLettersAndBoundedSizes) {
    struct Case {
        std::vector<uint8_t> head;
        int want;
    };
    // The third byte must lie in 1 to 80 and the fourth in 1 to 200; the rows sit on both sides of
    // each limit.
    const Case cases[] = {
        {{83, 71, 80, 200}, 1}, {{83, 71, 1, 1}, 1},    {{83, 71, 81, 1}, 0},  {{83, 71, 0, 1}, 0},
        {{83, 71, 1, 201}, 0},  {{83, 71, 1, 0}, 0},    {{115, 103, 1, 1}, 0}, {{83, 103, 1, 1}, 0},
        {{115, 71, 1, 1}, 0},   {{71, 83, 1, 1}, 0},    {{83, 71, 255, 255}, 0},
    };
    for (const Case& c : cases) {
        // A block of exactly 4 heap bytes: a read past them would be caught.
        const std::vector<uint8_t> block = c.head;
        // The int conversions make a failure print the bytes as numbers, since a uint8_t would be
        // streamed as a character.
        EXPECT_EQ(is_sgd_image(block.data()), c.want == 1)
            << int{c.head[0]} << ' ' << int{c.head[1]} << ' ' << int{c.head[2]} << ' ' << int{c.head[3]};
    }
}

struct ScanOutcome {
    int result;
    long position;
    std::string err;
};

// A read error becomes -1, which no table row expects, so it can't pass for an ordinary "not a
// list".
int as_int(FrameScan s) { return s == FrameScan::list ? 1 : s == FrameScan::not_list ? 0 : -1; }

// The position is taken from the underlying stream after the scan, so it counts the bytes
// consumed, including those of a record that was rejected.
ScanOutcome scan(const Bytes& data, int kind) {
    Stream s = stream_of(data);
    FileSource input(s.get(), false);
    testing::internal::CaptureStderr();
    const int result = as_int(scan_frame_records(input, static_cast<uint8_t>(kind)));
    std::string err = testing::internal::GetCapturedStderr();
    return {result, std::ftell(s.get()), err};
}

TEST(ScanFrameRecords, DecidesAtTheFirstInvalidRecordOrTheEndMark) {
    struct Case {
        const char* name;
        int kind;
        Bytes data;
        int want;
        long position;
    };
    // A record is width, height, mark and palette, and a mark of 255 ends the list. Kind N puts
    // two bytes in front: the low 7 bits of the first are x, its top bit is the lowest bit of y.
    // So 208 gives x 80, and 80 + 1 exceeds the limit of 80, while 128, 255 gives y 1 + 2 * 255 =
    // 511.
    const Case cases[] = {
        {"one record, trailing bytes unread", kKindE, {10, 20, 255, 3, 0, 0, 0}, 1, 4},
        {"width 0 despite the end mark", kKindM, {0, 20, 255, 3}, 0, 4},
        {"height 0", kKindE, {1, 0, 255, 3}, 0, 4},
        {"width 81", kKindE, {81, 1, 0, 0}, 0, 4},
        {"width 80", kKindE, {80, 1, 255, 0}, 1, 4},
        {"second record invalid", kKindE, {10, 20, 0, 3, 10, 0, 255, 3}, 0, 8},
        {"two records", kKindM, {10, 20, 0, 3, 80, 200, 255, 9}, 1, 8},
        {"N: x 79 + width 1", kKindN, {79, 0, 1, 1, 255, 0}, 1, 6},
        {"N: x 79 + width 2", kKindN, {79, 0, 2, 1, 255, 0}, 0, 6},
        {"N: top bit is y, not x", kKindN, {128, 1, 80, 1, 255, 0}, 1, 6},
        {"N: x 80 leaves no width", kKindN, {208, 0, 1, 1, 255, 0}, 0, 6},
        {"N: y 511 is not bounded", kKindN, {128, 255, 1, 1, 255, 0}, 1, 6},
        {"N: x 127", kKindN, {127, 255, 1, 1, 255, 0}, 0, 6},
        // Any kind other than N reads 4-byte records.
        {"kind F reads 4 bytes", kKindF, {10, 20, 255, 3}, 1, 4},
        {"kind 0 reads 4 bytes", 0, {10, 20, 255, 3}, 1, 4},
        {"kind E on an N record", kKindE, {79, 0, 1, 1, 255, 0}, 0, 4},
        // The end of the data before a record decides: not a list, and silent.
        {"empty", kKindE, {}, 0, 0},
        {"cut after 3 bytes", kKindE, {10, 20, 255}, 0, 3},
        {"cut inside the N prefix", kKindN, {79}, 0, 1},
        {"valid records without an end mark", kKindE, {10, 20, 0, 3, 10, 20, 0, 3}, 0, 8},
    };
    for (const Case& c : cases) {
        const ScanOutcome got = scan(c.data, c.kind);
        EXPECT_EQ(got.result, c.want) << c.name;
        EXPECT_EQ(got.position, c.position) << c.name;
        EXPECT_EQ(got.err, "") << c.name;
    }
}

TEST(ScanFrameRecords, LongListsHaveNoRecordLimit) {
    for (const uint8_t kind : {kKindE, kKindN}) {
        std::vector<Frame> frames(1000);
        for (size_t i = 0; i < frames.size(); ++i) {
            // Width and x both follow i % 40, so their sum peaks at 40 + 39 = 79 and each kind N
            // record stays within 80.
            frames[i].width = static_cast<uint8_t>(1 + i % 40);
            frames[i].height = static_cast<uint8_t>(1 + i % 255);
            frames[i].palette = static_cast<uint8_t>(i);
            frames[i].x = static_cast<uint8_t>(i % 40);
            frames[i].y = static_cast<uint16_t>(i % 512);
        }
        const Bytes list = frame_list(kind, frames);
        // The 50 extra bytes let the position check tell stopping at the end mark from running to
        // the end of the data.
        const ScanOutcome got = scan(list + plain_data(50), kind);
        EXPECT_EQ(got.result, 1) << kind;
        EXPECT_EQ(got.position, static_cast<long>(list.size())) << kind;
    }
}

TEST(ScanFrameRecords, ReadErrorIsTold) {
    // A directory opens as a stream on Linux; every read of it fails.
    FILE* dir = std::fopen(".", "rb");
    // The skip comes before the stderr capture starts, so no capture is left open.
    if (dir == nullptr) GTEST_SKIP() << "directories cannot be opened as streams here";
    FileSource input(dir, true);
    testing::internal::CaptureStderr();
    EXPECT_EQ(scan_frame_records(input, kKindN), FrameScan::read_error);
    // The loaders report it; the scan itself prints nothing.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace varnex::test
