/*
 * Runs the reference decoders on good and broken input held in memory and compares their answers
 * exactly. The tests walk tables of cases and stream a label into the assertions, so a failure
 * names its case and the remaining cases still run. Wanted values come from the source data or the
 * format helpers, not from a decoder. Several limits are tried both at the exact value and one
 * past it.
 */
#include "support/reference.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/formats.h"

// The reference decoders judge the program in the fuzz targets: a fault of
// theirs shows as a false alarm there or hides a real one. Here they meet
// the format writers, whose bytes are right by construction.
namespace varnex::test {
namespace {

const std::vector<Frame> kFramesE = {frame(10, 5, 2), frame(80, 1, 9), frame(3, 3, 2)};
// The sizes are those of kFramesE. In the first frame x 70 with width 10 reaches exactly 80, the
// furthest right edge that the scan accepts.
const std::vector<Frame> kFramesN = {frame(10, 5, 2, 70, 301), frame(80, 1, 9), frame(3, 3, 2, 1, 511)};

TEST(ExpandTypeFReference, ExpandsWhatTheWritersWriteAndNothingBroken) {
    const Bytes abc = bytes_of("abc");
    const Bytes text = bytes_of("sprite palette sprite palette frame sprite");
    // A reference of distance 4096 needs that many bytes before it. Copying 3 from there repeats
    // far[0] to far[2], which the case appends to far.
    const Bytes far = plain_data(4096, 1);
    const struct {
        const char* what;
        Bytes stream;
        // An empty Bytes and std::nullopt are different answers: a lone end marker expands to zero
        // bytes, while an input of zero bytes counts as broken.
        std::optional<Bytes> want;
    } cases[] = {
        {"encoded text", greedy_type_f(text), text},
        {"encoded noise", greedy_type_f(plain_data(5000, 3)), plain_data(5000, 3)},
        {"run across references", type_f_run(600, 7), Bytes(600, 7)},
        {"distance 4096", TypeFWriter().literals(far).reference(4096, 3).finish(), far + Bytes(far.begin(), far.begin() + 3)},
        {"long form of a short length", TypeFWriter().literals(abc).reference(3, 2, true).finish(), bytes_of("abcab")},
        {"end marker alone", TypeFWriter().finish(), Bytes{}},
        {"reference before the first byte", TypeFWriter().literals(abc).reference(4, 1).finish(), std::nullopt},
        {"no end marker", TypeFWriter().literals(abc).unterminated(), std::nullopt},
        {"cut inside a reference", TypeFWriter().literals(abc).raw_reference(0xFFE0, {}).unterminated(),
         std::nullopt},
        {"cut inside the flag word", Bytes{0x00}, std::nullopt},
        {"nothing", Bytes{}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(expand_type_f_reference(c.stream, 1 << 20), c.want) << c.what;
}

TEST(ExpandTypeFReference, FillsTheCapacityButGoesNoFurther) {
    const struct {
        const char* what;
        Bytes stream;
        Bytes want;
    } cases[] = {
        {"literals", TypeFWriter().literals(plain_data(40)).finish(), plain_data(40)},
        {"references", type_f_run(300, 1), Bytes(300, 1)},
    };
    for (const auto& c : cases) {
        // The run of 300 must come out whole at capacity 300 and be refused at 299: outgrowing the
        // capacity yields nothing, not a shortened result.
        EXPECT_EQ(expand_type_f_reference(c.stream, c.want.size()), c.want) << c.what;
        EXPECT_EQ(expand_type_f_reference(c.stream, c.want.size() - 1), std::nullopt) << c.what;
    }
}

TEST(ScanFrameRecordsReference, FindsListsAndWhereTheScanStops) {
    const Bytes list_e = frame_list('E', kFramesE);
    // The end mark is part of the last record, not a record of its own: the single kind N frame at
    // x 78 scans as a complete list of 6 bytes.
    const Bytes list_n = frame_list('N', kFramesN);
    const struct {
        const char* what;
        Bytes data;
        bool prefixed;
        int want;
        // A record that fails the scan still counts as read, so width 0 in the first 4-byte record
        // stops at 4. A cut record is read to the end of the data: list_n without its last byte
        // stops at its size minus 1.
        size_t position;
    } cases[] = {
        {"kind E list, planes after it", list_e + Bytes(9, 1), false, 1, list_e.size()},
        {"kind N list", list_n, true, 1, list_n.size()},
        {"kind E list read as kind N", list_e, true, 0, 6},
        {"width 0", frame_list('E', {frame(0, 1, 0)}), false, 0, 4},
        {"height 0 before the end mark", frame_list('E', {frame(1, 0, 0), frame(1, 1, 0)}), false, 0, 4},
        {"x and width past 80", frame_list('N', {frame(2, 1, 0, 79)}), true, 0, 6},
        {"x and width at 80", frame_list('N', {frame(2, 1, 0, 78)}), true, 1, 6},
        {"no end mark", Bytes(list_e.begin(), list_e.end() - 4), false, 0, 8},
        {"cut inside a record", Bytes(list_n.begin(), list_n.end() - 1), true, 0, list_n.size() - 1},
        {"plain data", plain_data(40), false, 0, 4},
        {"nothing", {}, true, 0, 0},
    };
    for (const auto& c : cases) {
        // No case wants 99, so a scan that returns without setting position fails, even on empty
        // input, where 0 is wanted.
        size_t position = 99;
        EXPECT_EQ(scan_frame_records_reference(c.data, c.prefixed, &position), c.want) << c.what;
        EXPECT_EQ(position, c.position) << c.what;
    }
}

TEST(BuildSpriteSetReference, BuildsTheSetTheWritersExpect) {
    const Bytes palettes = palette_block(3);
    const Bytes planes = plain_data(64, 2) + plain_data(64, 2);
    const struct {
        uint8_t kind;
        const std::vector<Frame>& frames;
        const Bytes* palette;
    } cases[] = {
        {'E', kFramesE, &palettes}, {'M', kFramesE, &palettes}, {'N', kFramesN, &palettes}, {'E', kFramesE, nullptr},
    };
    for (const auto& c : cases) {
        const Bytes want = expected_kt2(c.kind, c.frames, c.palette, planes);
        const Bytes entry = sprite_entry(c.kind, c.frames, planes);
        const uint8_t* palette = c.palette ? c.palette->data() : nullptr;
        const std::string what = std::string(1, static_cast<char>(c.kind)) + (c.palette ? " with palettes" : "");
        EXPECT_EQ(build_sprite_set_reference(entry, c.kind, palette, 1 << 20), want) << what;
        // The builder's palette list, 2 bytes a record, shares the capacity.
        const size_t fits = want.size() + 2 * c.frames.size();
        // With three frames, fits is the size of want plus 6. The case without palettes gets the
        // same allowance, so the list counts there too.
        EXPECT_EQ(build_sprite_set_reference(entry, c.kind, palette, fits), want) << what;
        EXPECT_EQ(build_sprite_set_reference(entry, c.kind, palette, fits - 1), std::nullopt) << what;
    }
}

TEST(BuildSpriteSetReference, RefusesBrokenEntries) {
    // The first three cases hold this list whole, so their refusal comes from the plane stream.
    // The last drops 4 bytes and fails in the list itself.
    const Bytes list = frame_list('E', kFramesE);
    const struct {
        const char* what;
        Bytes entry;
    } cases[] = {
        {"no plane stream", list},
        {"plane stream without end marker", list + PlaneWriter().literals(plain_data(8)).unterminated()},
        {"plane reference before the block", list + PlaneWriter().raw_reference(0x0001, {}).finish()},
        {"list without end mark", Bytes(list.begin(), list.end() - 4)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(build_sprite_set_reference(c.entry, 'E', nullptr, 1 << 20), std::nullopt) << c.what;
}

TEST(StoredEntry, CopiesTheStoredBytesWhenTheyCanBeRead) {
    const Bytes image = sg_image(40, 100, 37);
    // The image fills bytes 100 to 136 of the file: size 37 from offset 100 ends exactly at the
    // end, and size 38 is one byte too many.
    const Bytes file = plain_data(100) + image;
    const Bytes plain(file.begin() + 10, file.begin() + 30);
    const struct {
        const char* what;
        int64_t offset;
        int32_t stored_size;
        uint32_t budget;
        bool sg_test;
        // An empty initializer keeps the defaults, result -1 and no bytes, so a refused entry must
        // also hand out nothing.
        Entry want;
    } cases[] = {
        {"inside the file", 10, 20, 100, true, {0, plain}},
        {"up to its end", 100, 37, 100, true, {1, image}},
        {"SG image, not tested", 100, 37, 100, false, {0, image}},
        {"SG image of 36 bytes", 100, 36, 100, true, {0, Bytes(image.begin(), image.begin() + 36)}},
        {"as large as the budget", 10, 20, 20, true, {0, plain}},
        {"over the budget", 10, 20, 19, true, {}},
        {"past the end", 100, 38, 100, true, {}},
        {"negative offset", -1, 20, 100, true, {}},
        {"stored size 0", 10, 0, 100, true, {}},
        {"negative stored size", 10, -1, 100, true, {}},
    };
    for (const auto& c : cases) {
        const Entry got = stored_entry(file, c.offset, c.stored_size, c.budget, c.sg_test);
        EXPECT_EQ(got.result, c.want.result) << c.what;
        EXPECT_EQ(got.bytes, c.want.bytes) << c.what;
    }
}

}  // namespace
}  // namespace varnex::test
