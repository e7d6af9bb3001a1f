#include "decoders/sprite_set.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/heap.h"
#include "decoders/capacity.h"
#include "decoders/probes.h"
#include "diagnostics/messages.h"
#include "platform/file_source.h"
#include "support/checks.h"
#include "support/formats.h"

namespace varnex::test {
namespace {

struct Build {
    Block block;
    int32_t out_size;
    std::string err;
    long position;

    Bytes bytes() const { return Bytes(block.data(), block.data() + (out_size > 0 ? out_size : 0)); }
};

// The palette block the builds copy from and the heap they take their blocks
// from; the fixture sets them.
const uint8_t* palette_in_use = nullptr;
Heap* heap_in_use = nullptr;

Build build_from(FILE* stream, uint8_t kind, int32_t stored_size) {
    FileSource input(stream, false);
    Reported r = as_reported(build_sprite_set(*heap_in_use, input, kind, stored_size, palette_in_use));
    return {std::move(r.block), r.out_size, r.err, std::ftell(stream)};
}

Build build(const Bytes& entry, uint8_t kind, int32_t stored_size) {
    Stream s = stream_of(entry);
    return build_from(s.get(), kind, stored_size);
}

// The end-marker-only plane stream: flag 80 00, word 00 00, count 00 00.
const Bytes kNoPlanes{0x80, 0x00, 0x00, 0x00, 0x00, 0x00};

class SpriteSet : public testing::Test {
protected:
    void SetUp() override {
        palette_in_use = palette_.data();
        heap_in_use = &heap;
    }
    void TearDown() override {
        palette_in_use = nullptr;
        heap_in_use = nullptr;
    }

    // A failure: reported once, nothing handed out, the heap as it was.
    void expect_fails(const Bytes& entry, uint8_t kind, const Message& m, const std::string& name) {
        const uint32_t in_use = heap.in_use;
        const Build b = build(entry, kind, 0);
        EXPECT_EQ(b.out_size, -1) << name;
        EXPECT_FALSE(b.block) << name;
        EXPECT_EQ(b.err, diagnostic(m)) << name;
        EXPECT_EQ(heap.in_use, in_use) << name;
    }

    // An accepted set, compared in full, with the stream just after the end
    // marker.
    static void expect_builds(const Bytes& entry, uint8_t kind, const Bytes& want, const std::string& name) {
        const Build b = build(entry, kind, 0);
        ASSERT_EQ(b.out_size, static_cast<int32_t>(want.size())) << name << b.err;
        EXPECT_TRUE(b.bytes() == want) << name;
        EXPECT_EQ(b.err, "") << name;
        EXPECT_EQ(b.position, static_cast<long>(entry.size())) << name;
    }

    // The output block will hold exactly capacity bytes for a list of
    // `records` records (their palette list is held while it is sized).
    void limit_capacity_to(uint32_t capacity, uint32_t records) {
        heap.budget = heap.in_use + 2 * records + static_cast<uint32_t>(kDecoderReserve) + capacity;
    }

    Bytes palette(int number) const {
        return Bytes(palette_.begin() + 2 + 32 * number, palette_.begin() + 2 + 32 * (number + 1));
    }

    const Bytes palette_ = palette_block(5);
    Heap heap;
};

TEST_F(SpriteSet, SingleRecordIsAcceptedOnlyAboveTheStoredSize) {
    const Bytes entry = Bytes{10, 20, 255, 7} + kNoPlanes;
    const Bytes want = Bytes{'K', 'T', '2', 'E', 1, 0, 1, 0} + palette(7) + Bytes{10, 20, 255, 0};
    ASSERT_TRUE(Bytes(palette_.begin() + 226, palette_.begin() + 258) == palette(7));

    const uint32_t in_use = heap.in_use;
    Build b = build(entry, 'E', 10);
    ASSERT_EQ(b.out_size, 44) << b.err;
    EXPECT_TRUE(b.bytes() == want);
    EXPECT_TRUE(b.bytes() == expected_kt2('E', {frame(10, 20, 7)}, &palette_, {}));
    EXPECT_EQ(b.err, "");
    EXPECT_EQ(b.position, 10);
    // Handed out at the capacity it was sized to, while the palette list
    // (2 bytes) was still held; the list is gone now.
    EXPECT_EQ(b.block.capacity(), static_cast<int32_t>(kHeapBudget - in_use - 2) - kDecoderReserve);
    EXPECT_EQ(heap.in_use, in_use + static_cast<uint32_t>(b.block.capacity()));
    b.block.reset();

    EXPECT_EQ(build(entry, 'E', 43).out_size, 44);
    for (const int32_t stored : {44, 45, 1000}) {
        const Build declined = build(entry, 'E', stored);
        EXPECT_EQ(declined.out_size, 0) << stored;
        EXPECT_FALSE(declined.block) << stored;
        EXPECT_EQ(declined.err, "") << stored;
        EXPECT_EQ(declined.position, 10) << stored;
        EXPECT_EQ(heap.in_use, in_use) << stored;
    }
}

TEST_F(SpriteSet, KindNCopiesThePlacementPrefix) {
    const Bytes entry = Bytes{0x85, 0x01, 10, 20, 255, 7} + kNoPlanes;
    const Bytes want = Bytes{'K', 'T', '2', 'N', 1, 0, 1, 0} + palette(7) + Bytes{0x85, 0x01, 10, 20, 255, 0};
    expect_builds(entry, 'N', want, "N");
    EXPECT_TRUE(want == expected_kt2('N', {frame(10, 20, 7, 5, 3)}, &palette_, {}));
    // The kind byte is written as given; any kind but N has 4-byte records.
    expect_builds(Bytes{10, 20, 255, 7} + kNoPlanes, 'M',
                  Bytes{'K', 'T', '2', 'M', 1, 0, 1, 0} + palette(7) + Bytes{10, 20, 255, 0}, "M");
}

TEST_F(SpriteSet, PalettesAreListedInOrderOfFirstUse) {
    const std::vector<Frame> frames = {frame(1, 1, 7), frame(2, 2, 3), frame(3, 3, 7), frame(4, 4, 9)};
    const Bytes got = build(frame_list('E', frames) + kNoPlanes, 'E', 0).bytes();
    ASSERT_EQ(got.size(), 8u + 3 * 32 + 16);
    EXPECT_EQ(got[6], 3);
    EXPECT_EQ(got[7], 0);
    EXPECT_TRUE(Bytes(got.begin() + 8, got.begin() + 8 + 96) == palette(7) + palette(3) + palette(9));
    EXPECT_TRUE(Bytes(got.begin() + 104, got.end()) == (Bytes{1, 1, 0, 0, 2, 2, 0, 1, 3, 3, 0, 0, 4, 4, 255, 2}));

    const std::vector<Frame> same = {frame(1, 1, 200), frame(1, 1, 200), frame(1, 1, 200)};
    expect_builds(frame_list('M', same) + kNoPlanes, 'M', expected_kt2('M', same, &palette_, {}), "same palette");

    // All 256 numbers, last first: positions, not numbers, go into the records.
    std::vector<Frame> all(256);
    for (int k = 0; k < 256; ++k) all[static_cast<size_t>(k)].palette = static_cast<uint8_t>(255 - k);
    const Bytes g = build(frame_list('N', all) + kNoPlanes, 'N', 0).bytes();
    ASSERT_EQ(g.size(), 8u + 256 * 32 + 256 * 6);
    EXPECT_EQ(g[6], 0);
    EXPECT_EQ(g[7], 1);
    EXPECT_TRUE(Bytes(g.begin() + 8, g.begin() + 40) == palette(255));
    EXPECT_TRUE(Bytes(g.end() - 32 - 256 * 6, g.end() - 256 * 6) == palette(0));
    for (int k = 0; k < 256; ++k) EXPECT_EQ(g[8 + 256 * 32 + 6 * static_cast<size_t>(k) + 5], k);
}

TEST_F(SpriteSet, PlaneStreamBeginsRightAfterTheEndMark) {
    // Behind the end mark stand bytes that read as two more valid records,
    // 10 20 0 3 and 10 20 255 9; they are a plane stream whose flag word 0A 14
    // makes the first four items literals and the fifth the end marker.
    const Bytes planes{0x0A, 0x14, 0x00, 0x03, 0x0A, 0x14, 0xFF, 0x09, 0x00, 0x00, 0x11, 0x11,
                       0x11, 0x11, 0x22, 0x22, 0x22, 0x22, 0x00, 0x00, 0x00, 0x00};
    const Bytes list{10, 20, 255, 7};
    {
        Stream s = stream_of(list + planes);
        std::fseek(s.get(), 4, SEEK_SET);
        FileSource input(s.get(), false);
        ASSERT_EQ(scan_frame_records(input, 'E'), FrameScan::list);
    }
    expect_builds(list + planes, 'E',
                  expected_kt2('E', {frame(10, 20, 7)}, &palette_, Bytes(planes.begin() + 2, planes.begin() + 18)),
                  "one record");
}

TEST_F(SpriteSet, PlaneItemsCopyFromTheWholeBlock) {
    const std::vector<Frame> one = {frame(10, 20, 7)};
    const Bytes list = frame_list('E', one);
    const Bytes header = expected_kt2('E', one, &palette_, {});  // 44 bytes
    const Bytes big = plain_data(32744, 8);                       // header + big: 32788 bytes

    struct Case {
        const char* name;
        Bytes planes;
        Bytes want;  // the plane data
    };
    const Case cases[] = {
        {"W FFF9 repeats 4 bytes", PlaneWriter().literal(1, 2, 3, 4).raw_reference(0xFFF9, {}).finish(),
         {1, 2, 3, 4, 1, 2, 3, 4}},
        {"long count, overlapping", PlaneWriter().literal(1, 2, 3, 4).raw_reference(0xFFF8, 3).finish(),
         {1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4}},
        {"back to the block's first byte", PlaneWriter().reference(44, 2).finish(),
         Bytes(header.begin(), header.begin() + 8)},
        {"W 0000 count 5 reaches into the header",
         PlaneWriter().literals(big).raw_reference(0x0000, 5).finish(),
         big + Bytes(header.begin() + 20, header.begin() + 40)},
    };
    for (const Case& c : cases) expect_builds(list + c.planes, 'E', header + c.want, c.name);

    expect_fails(list + PlaneWriter().reference(48, 1).finish(), 'E', msg::data_read_failed, "before the block");
    expect_fails(list + PlaneWriter().literals(plain_data(32000)).reference(32768, 1).finish(), 'E',
                 msg::data_read_failed, "before the block, far");
}

TEST_F(SpriteSet, SixteenBitCountsAreTakenInFull) {
    const Bytes list = frame_list('E', {frame(10, 20, 7)});
    const Bytes header = expected_kt2('E', {frame(10, 20, 7)}, &palette_, {});
    for (const int count : {16383, 16384, 65535}) {
        const Bytes planes = PlaneWriter().literal(9, 8, 7, 6).reference(4, count).finish();
        Bytes want = header;
        for (int k = 0; k <= count; ++k) want.insert(want.end(), {9, 8, 7, 6});
        expect_builds(list + planes, 'E', want, "count " + std::to_string(count));
    }
}

TEST_F(SpriteSet, PlaneStreamsRoundTripTheEncoder) {
    Bytes runs = Bytes(400, 0) + plain_data(64, 2) + Bytes(4000, 0xFF);
    Bytes repeated;
    for (int k = 0; k < 40; ++k) {
        const Bytes part = plain_data(2000, static_cast<uint8_t>(k % 3));
        repeated.insert(repeated.end(), part.begin(), part.end());
    }
    const struct {
        uint8_t kind;
        std::vector<Frame> frames;
        Bytes planes;
    } cases[] = {
        {'E', {frame(8, 16, 1)}, plain_data(400)},
        {'M', {frame(8, 16, 1), frame(4, 4, 0), frame(80, 200, 1)}, runs},
        {'N', {frame(1, 1, 4, 79, 0), frame(80, 1, 3, 0, 511), frame(40, 9, 4, 40, 256), frame(2, 2, 2, 78, 1), frame(5, 5, 0, 1, 2)},
         repeated},
        {'E', {frame(1, 1, 0)}, {}},
    };
    for (const auto& c : cases) {
        const Bytes entry = sprite_entry(c.kind, c.frames, c.planes);
        const Build b = build(entry, c.kind, 0);
        const Bytes want = expected_kt2(c.kind, c.frames, &palette_, c.planes);
        ASSERT_EQ(b.out_size, static_cast<int32_t>(want.size())) << c.kind << b.err;
        EXPECT_TRUE(b.bytes() == want) << c.kind;
        EXPECT_EQ(b.position, static_cast<long>(entry.size())) << c.kind;
    }
}

TEST_F(SpriteSet, WithoutAPaletteBlockThePalettesAreZero) {
    palette_in_use = nullptr;
    const std::vector<Frame> frames = {frame(1, 1, 255), frame(2, 2, 0)};
    const Bytes planes = plain_data(64);
    expect_builds(sprite_entry('N', frames, planes), 'N', expected_kt2('N', frames, nullptr, planes),
                  "no palette block");
}

TEST_F(SpriteSet, CapacityBoundsTheHeaderAndEveryItem) {
    const Bytes list = frame_list('E', {frame(10, 20, 7)});
    const Bytes header = expected_kt2('E', {frame(10, 20, 7)}, &palette_, {});
    const Bytes two = PlaneWriter().literal(1, 2, 3, 4).literal(5, 6, 7, 8).finish();

    limit_capacity_to(44, 1);
    expect_builds(list + kNoPlanes, 'E', header, "header fills the block");
    limit_capacity_to(43, 1);
    expect_fails(list + kNoPlanes, 'E', msg::expand_capacity, "header one byte too large");

    limit_capacity_to(52, 1);
    expect_builds(list + two, 'E', header + Bytes{1, 2, 3, 4, 5, 6, 7, 8}, "literals fill the block");
    expect_builds(list + PlaneWriter().literal(1, 2, 3, 4).reference(4, 1).finish(), 'E',
                  header + Bytes{1, 2, 3, 4, 1, 2, 3, 4}, "reference fills the block");
    expect_fails(list + PlaneWriter().literal(1, 2, 3, 4).reference(4, 2).finish(), 'E', msg::expand_capacity,
                 "reference past the block");
    limit_capacity_to(51, 1);
    expect_fails(list + two, 'E', msg::expand_capacity, "literal partly past the block");
    limit_capacity_to(48, 1);
    // Tested before the literal's bytes are read.
    Bytes cut = PlaneWriter().literal(1, 2, 3, 4).literal(5, 6, 7, 8).unterminated();
    cut.resize(cut.size() - 3);
    expect_fails(list + cut, 'E', msg::expand_capacity, "missing literal past the block");
}

TEST_F(SpriteSet, NoRoomLeftForTheBlock) {
    heap.budget = heap.in_use + 1;
    expect_fails(Bytes{10, 20, 255, 7} + kNoPlanes, 'E', msg::alloc_failed, "no room for the palette list");
    for (const uint32_t short_by : {0u, 1u, 20000u}) {
        heap.budget = heap.in_use + 2 + static_cast<uint32_t>(kDecoderReserve) - short_by;
        expect_fails(Bytes{10, 20, 255, 7} + kNoPlanes, 'E', msg::expand_capacity,
                     "short by " + std::to_string(short_by));
    }
}

TEST_F(SpriteSet, EntryCutAnywhereIsAReadFailure) {
    // Cuts land in each pass over the records (the end marks of the first,
    // the palette bytes of the second) and in every part of the plane stream.
    const std::vector<Frame> frames = {frame(10, 20, 7, 3, 4), frame(4, 4, 3, 0, 0)};
    const Bytes planes = PlaneWriter()
                             .literal(1, 2, 3, 4)
                             .literal(5, 6, 7, 8)
                             .reference(8, 2)
                             .reference(4, 9)
                             .literal(0, 0, 0, 0)
                             .finish();
    const Bytes entry = frame_list('N', frames) + planes;
    for (size_t cut = 0; cut < entry.size(); ++cut)
        expect_fails(Bytes(entry.begin(), entry.begin() + static_cast<long>(cut)), 'N', msg::data_read_failed,
                     "cut at " + std::to_string(cut));
    expect_fails(frame_list('E', frames) + PlaneWriter().literals(plain_data(64)).unterminated(), 'E',
                 msg::data_read_failed, "full group without end marker");
}

// fopencookie is glibc's: the streams that fail on demand exist on POSIX
// only, and the Windows build leaves these cases out.
#ifndef _WIN32
// A stream over bytes whose n-th read or n-th seek fails, or whose bytes are
// replaced at the n-th seek back to the start, to reach what a regular file
// does not show while it is left alone (a record that was there in one pass
// and is unreadable or different in the next, a seek that is refused).
struct FaultyStream {
    Bytes data;
    long position = 0;
    int reads = 0;
    int seeks = 0;
    int failing_read = -1;
    int failing_seek = -1;
    Bytes later{};
    int rewinds = 0;
    int replacing_rewind = -1;
};

ssize_t faulty_read(void* cookie, char* buffer, size_t size) {
    auto* s = static_cast<FaultyStream*>(cookie);
    if (s->reads++ == s->failing_read) {
        errno = EIO;
        return -1;
    }
    const size_t left = static_cast<size_t>(s->position) < s->data.size() ? s->data.size() - static_cast<size_t>(s->position) : 0;
    const size_t n = std::min(size, left);
    std::copy_n(s->data.begin() + s->position, n, buffer);
    s->position += static_cast<long>(n);
    return static_cast<ssize_t>(n);
}

int faulty_seek(void* cookie, off64_t* offset, int whence) {
    auto* s = static_cast<FaultyStream*>(cookie);
    if (s->seeks++ == s->failing_seek) {
        errno = EIO;
        return -1;
    }
    const long base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? s->position : static_cast<long>(s->data.size());
    if (base + *offset < 0) {
        errno = EINVAL;
        return -1;
    }
    if (whence == SEEK_SET && *offset == 0 && ++s->rewinds == s->replacing_rewind) s->data = s->later;
    s->position = base + static_cast<long>(*offset);
    *offset = s->position;
    return 0;
}

Build build_faulty(FaultyStream& state, uint8_t kind) {
    FILE* f = fopencookie(&state, "rb", {faulty_read, nullptr, faulty_seek, nullptr});
    if (f == nullptr) throw std::runtime_error("fopencookie");
    // One byte at a time, so that every read and seek reaches the cookie.
    std::setvbuf(f, nullptr, _IONBF, 0);
    Build b;
    {
        FileSource input(f, true);
        Reported r = as_reported(build_sprite_set(*heap_in_use, input, kind, 0, palette_in_use));
        b = {std::move(r.block), r.out_size, r.err, -1};
    }
    return b;
}

TEST_F(SpriteSet, EveryFailedReadOrSeekIsReportedOnce) {
    const std::vector<Frame> frames = {frame(10, 20, 7, 3, 4), frame(4, 4, 3, 0, 0), frame(4, 4, 7, 0, 0)};
    const Bytes planes = PlaneWriter().literal(1, 2, 3, 4).reference(4, 9).literal(5, 6, 7, 8).finish();
    const Bytes entry = frame_list('N', frames) + planes;
    Bytes plane_data;
    for (int k = 0; k < 10; ++k) plane_data.insert(plane_data.end(), {1, 2, 3, 4});
    plane_data.insert(plane_data.end(), {5, 6, 7, 8});
    const Bytes want = expected_kt2('N', frames, &palette_, plane_data);

    const uint32_t in_use = heap.in_use;
    int read_faults = 0;
    for (int n = 0;; ++n) {
        ASSERT_LT(n, 500);
        FaultyStream state{entry};
        state.failing_read = n;
        const Build b = build_faulty(state, 'N');
        if (state.reads <= n) {  // no read failed: the build is complete
            ASSERT_EQ(b.out_size, static_cast<int32_t>(want.size())) << b.err;
            EXPECT_TRUE(b.bytes() == want);
            break;
        }
        // The builder reads its plane stream ahead in large pieces: a fault
        // in a read made only to find the end of the data costs nothing.
        if (b.out_size == static_cast<int32_t>(want.size()) && b.err.empty() && b.bytes() == want) continue;
        ++read_faults;
        EXPECT_EQ(b.out_size, -1) << "read " << n;
        EXPECT_EQ(b.err, diagnostic(msg::data_read_failed)) << "read " << n;
        EXPECT_EQ(heap.in_use, in_use) << "read " << n;
    }
    // Every pass reads: the end marks (3), the palette bytes (3), the
    // records (at least 3) and the plane stream.
    EXPECT_GT(read_faults, 9);

    int seek_faults = 0;
    for (int n = 0;; ++n) {
        ASSERT_LT(n, 500);
        FaultyStream state{entry};
        state.failing_seek = n;
        const Build b = build_faulty(state, 'N');
        if (state.seeks <= n) {
            EXPECT_EQ(b.out_size, static_cast<int32_t>(want.size())) << b.err;
            break;
        }
        EXPECT_EQ(b.out_size, -1) << "seek " << n;
        // The library may take the position by a seek of its own.
        if (b.err == diagnostic(msg::seek_failed))
            ++seek_faults;
        else
            EXPECT_EQ(b.err, diagnostic(msg::tell_failed)) << "seek " << n;
        EXPECT_EQ(heap.in_use, in_use) << "seek " << n;
    }
    // Skips in the first two passes (6 and 3) and the two seeks back.
    EXPECT_GE(seek_faults, 11);
}

TEST_F(SpriteSet, RecordsThatChangeBetweenPassesAreAReadFailure) {
    // Two palettes fill the palette list; the records read in the last pass
    // name two others, which have no position in it.
    const Bytes planes = PlaneWriter().literal(1, 2, 3, 4).finish();
    FaultyStream state{frame_list('E', {frame(4, 4, 1), frame(4, 4, 2)}) + planes};
    state.later = frame_list('E', {frame(4, 4, 3), frame(4, 4, 4)}) + planes;
    state.replacing_rewind = 2;
    const uint32_t in_use = heap.in_use;
    const Build b = build_faulty(state, 'E');
    ASSERT_EQ(state.rewinds, 2);
    EXPECT_EQ(b.out_size, -1);
    EXPECT_EQ(b.err, diagnostic(msg::data_read_failed));
    EXPECT_EQ(heap.in_use, in_use);
}

#endif  // _WIN32

TEST_F(SpriteSet, PositionOfAPipeCannotBeTaken) {
    int fds[2];
#ifdef _WIN32
    ASSERT_EQ(_pipe(fds, 4096, _O_BINARY), 0);
#else
    ASSERT_EQ(pipe(fds), 0);
#endif
    const Bytes entry = Bytes{10, 20, 255, 7} + kNoPlanes;
    ASSERT_EQ(write(fds[1], entry.data(), entry.size()), static_cast<ssize_t>(entry.size()));
    close(fds[1]);
    FILE* f = fdopen(fds[0], "rb");
    ASSERT_NE(f, nullptr);
    const uint32_t in_use = heap.in_use;
    const Build b = build_from(f, 'E', 0);
    std::fclose(f);
    EXPECT_EQ(b.out_size, -1);
    EXPECT_FALSE(b.block);
    EXPECT_EQ(b.err, diagnostic(msg::tell_failed));
    EXPECT_EQ(heap.in_use, in_use);
}

TEST_F(SpriteSet, HeaderPartsBeyond32767BytesHaveExactSizes) {
    // 65535 records of kind N with all 256 palettes: a header part of
    // 8 + 8192 + 393210 bytes and a record count of FF FF.
    std::vector<Frame> frames(65535);
    for (size_t i = 0; i < frames.size(); ++i) {
        frames[i].palette = static_cast<uint8_t>(i * 37);
        frames[i].x = static_cast<uint8_t>(i % 80);
        frames[i].y = static_cast<uint16_t>(i % 512);
    }
    const Bytes planes = PlaneWriter().literal(1, 2, 3, 4).reference(4, 3).finish();
    Build b = build(frame_list('N', frames) + planes, 'N', 0);
    const Bytes want = expected_kt2('N', frames, &palette_, Bytes{1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4});
    ASSERT_EQ(b.out_size, 8 + 8192 + 393210 + 16) << b.err;
    EXPECT_EQ(b.bytes()[4], 0xFF);
    EXPECT_EQ(b.bytes()[5], 0xFF);
    EXPECT_TRUE(b.bytes() == want);
    b.block.reset();

    // One record more does not fit the record count.
    frames.push_back(Frame{});
    expect_fails(frame_list('E', frames) + planes, 'E', msg::expand_capacity, "65536 records");
}

}  // namespace
}  // namespace varnex::test
