/*
 * Tests the fixture writers in two ways: against byte sequences worked out by hand, and by sending
 * their output through the program's own decoders. For the second way, expand and expand_planes
 * put a stream into a temporary file, wrap it in a FileSource and return the decoded bytes, or an
 * empty vector if decoding did not succeed. Later tests cover frame lists, sprite sets, palettes
 * and plain data, then drive the container writers to the last value their fields hold and check
 * that a refused call changes nothing.
 */
#include "support/formats.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <stdexcept>
#include <string>

#include "decoders/probes.h"
#include "decoders/sprite_set.h"
#include "decoders/type_f.h"
#include "platform/file_source.h"

namespace varnex::test {
namespace {

// ---- type F writer --------------------------------------------------------

TEST(TypeFWriter, FlagWordIsLittleEndianWithTheFirstItemInBit15) {
    // Literal, short reference (flag bit 14), end marker (bit 13): 0x6000.
    EXPECT_EQ(TypeFWriter().literal(0x41).reference(1, 10).finish(),
              (Bytes{0x00, 0x60, 0x41, 0xFA, 0xFF, 0x00, 0x00, 0x00}));
    // A reference first: bit 15, the top bit of the second byte.
    EXPECT_EQ(TypeFWriter().reference(4096, 3).unterminated(), (Bytes{0x00, 0x80, 0x03, 0x00}));
    // The ninth item is bit 7, the top bit of the first byte.
    EXPECT_EQ(TypeFWriter().literals(Bytes(8, 1)).reference(2, 1).unterminated(),
              (Bytes{0x80, 0x00} + Bytes(8, 1) + Bytes{0xE1, 0xFF}));
}

TEST(TypeFWriter, LongFormsAndRawWords) {
    // Distance 4096 encodes as position 0, so the whole word is 0 and only the length byte 5 tells
    // this item from the end marker.
    EXPECT_EQ(TypeFWriter().reference(4096, 5, true).unterminated(), (Bytes{0x00, 0x80, 0x00, 0x00, 0x05}));
    // 16 is the first length the nibble cannot hold, so the long form is chosen without being
    // asked for.
    EXPECT_EQ(TypeFWriter().reference(1, 16).unterminated(), (Bytes{0x00, 0x80, 0xF0, 0xFF, 0x10}));
    EXPECT_EQ(TypeFWriter().reference(1, 255).unterminated(), (Bytes{0x00, 0x80, 0xF0, 0xFF, 0xFF}));
    // The raw words pass through unchanged, low byte first. Two references in a row set bits 15
    // and 14, hence the flag word 0xC000, stored as 00 C0.
    EXPECT_EQ(TypeFWriter().raw_reference(0xABC7, {}).raw_reference(0x1230, 0).unterminated(),
              (Bytes{0x00, 0xC0, 0xC7, 0xAB, 0x30, 0x12, 0x00}));
}

TEST(TypeFWriter, SeventeenthItemOpensTheNextGroup) {
    const Bytes s = TypeFWriter().literals(Bytes(16, 7)).finish();
    // The 16 literals leave the first flag word at 0. The end marker is item 17, so it opens a
    // second group and takes bit 15 there.
    EXPECT_EQ(s, (Bytes{0x00, 0x00} + Bytes(16, 7) + Bytes{0x00, 0x80, 0x00, 0x00, 0x00}));
    // Exactly 16 items and no end marker: no empty flag word is left behind.
    EXPECT_EQ(TypeFWriter().literals(Bytes(16, 7)).unterminated().size(), 18u);
}

TEST(TypeFWriter, RefusesReferencesTheFormatCannotHold) {
    // Each pair breaks one limit while its other number is valid: distances 0, 4097 and -1, then
    // lengths 0 and 256.
    for (const auto& [distance, length] : {std::pair{0, 1}, {4097, 1}, {1, 0}, {1, 256}, {-1, 3}})
        EXPECT_THROW(TypeFWriter().reference(distance, length), std::invalid_argument) << distance << ' ' << length;
}

// ---- plane writer ---------------------------------------------------------

TEST(PlaneWriter, FlagWordIsBigEndianWithTheFirstItemInBit15) {
    // Literal, short reference (bit 14), end marker (bit 13): 0x6000.
    EXPECT_EQ(PlaneWriter().literal(1, 2, 3, 4).reference(4, 1).finish(),
              (Bytes{0x60, 0x00, 1, 2, 3, 4, 0xFF, 0xF9, 0x00, 0x00, 0x00, 0x00}));
    // The ninth item is bit 7, the top bit of the second byte.
    EXPECT_EQ(PlaneWriter().literals(Bytes(32, 1)).reference(8, 7).unterminated(),
              (Bytes{0x00, 0x80} + Bytes(32, 1) + Bytes{0xFF, 0xF7}));
    // Distance 32768 gives a word of 0, and the forced long form puts the count 5 into the two
    // bytes after it.
    EXPECT_EQ(PlaneWriter().reference(32768, 5, true).unterminated(), (Bytes{0x80, 0x00, 0x00, 0x00, 0x00, 0x05}));
    // The largest count; the low three bits of FF F8 are 0, which marks the long form.
    EXPECT_EQ(PlaneWriter().reference(4, 65535).unterminated(), (Bytes{0x80, 0x00, 0xFF, 0xF8, 0xFF, 0xFF}));
    // The second word carries a count of its own, written high byte first like the words.
    EXPECT_EQ(PlaneWriter().raw_reference(0x1234, {}).raw_reference(0xABC8, 0x0102).unterminated(),
              (Bytes{0xC0, 0x00, 0x12, 0x34, 0xAB, 0xC8, 0x01, 0x02}));
    // 64 bytes are 16 units and fill one group, so the end marker opens the next one with bit 15,
    // here in the first byte.
    EXPECT_EQ(PlaneWriter().literals(Bytes(64, 2)).finish(),
              (Bytes{0x00, 0x00} + Bytes(64, 2) + Bytes{0x80, 0x00, 0x00, 0x00, 0x00, 0x00}));
}

TEST(PlaneWriter, RefusesWhatTheFormatCannotHold) {
    // 32772 is the first multiple of 4 beyond the reach; 2 and 6 fail because they are not
    // multiples of 4.
    for (const auto& [distance, count] :
         {std::pair{0, 1}, {2, 1}, {6, 1}, {32772, 1}, {4, 0}, {4, 65536}})
        EXPECT_THROW(PlaneWriter().reference(distance, count), std::invalid_argument) << distance << ' ' << count;
    // 6 bytes are one and a half units.
    EXPECT_THROW(PlaneWriter().literals(Bytes(6, 0)), std::invalid_argument);
    EXPECT_THROW(encode_plane(Bytes(5, 0)), std::invalid_argument);
}

// ---- encoders, checked through the program's decoders ----------------------

Bytes expand(const Bytes& stream) {
    // The order of declarations matters: s closes the file and so has to outlive input, and heap
    // has to outlive the block in d. The result is copied out before any of them goes.
    Stream s = stream_of(stream);
    FileSource input(s.get(), false);
    Heap heap;
    const Decoded d = expand_type_f(heap, input, 0);
    // A failed decode comes back as an empty vector, which no non-empty expectation equals.
    if (d.status != DecodeStatus::accepted) return {};
    return Bytes(d.block.data(), d.block.data() + d.size);
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(EncodeTypeF, ChoosesEachKindOfItem) {
    // No byte occurs twice here, so nothing but literals can come out; doubled, it gives one match
    // of 8, which still fits the short form.
    const Bytes eight = bytes_of("abcdefgh");
    const Bytes hundred = plain_data(100, 5);
    // The wanted streams are built item by item with TypeFWriter, so each case fixes the encoder's
    // choice and not just a correct expansion. 300 bytes of 'x' are a literal and 299 more, split
    // into 255 and 44. "ab" followed by seven more bytes of the pattern is one reference at
    // distance 2, which copies bytes it has itself produced.
    const struct {
        const char* name;
        Bytes data;
        Bytes want;
    } cases[] = {
        {"literals only", eight, TypeFWriter().literals(eight).finish()},
        {"short reference", eight + eight, TypeFWriter().literals(eight).reference(8, 8).finish()},
        {"long reference", hundred + hundred, TypeFWriter().literals(hundred).reference(100, 100).finish()},
        {"overlapping run", Bytes(200, 'x'), TypeFWriter().literal('x').reference(1, 199).finish()},
        {"run longer than one reference", Bytes(300, 'x'),
         TypeFWriter().literal('x').reference(1, 255).reference(1, 44).finish()},
        {"overlapping pattern", bytes_of("ab") + Bytes{'a', 'b', 'a', 'b', 'a', 'b', 'a'},
         TypeFWriter().literals(bytes_of("ab")).reference(2, 7).finish()},
        {"empty", {}, TypeFWriter().finish()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(greedy_type_f(c.data), c.want) << c.name;
        // expand also returns an empty vector on failure, so comparing it with empty data would
        // prove nothing.
        if (!c.data.empty()) {
            EXPECT_EQ(expand(greedy_type_f(c.data)), c.data) << c.name;
        }
    }
}

TEST(EncodeTypeF, RoundTripsThroughTheExpander) {
    Bytes text;
    // The phrases repeat every 17 rounds, which gives the encoder many long matches; the size
    // check below depends on that.
    for (int k = 0; k < 200; ++k) text = text + bytes_of("sprite " + std::to_string(k % 17) + " palette; ");
    const Bytes random = plain_data(6000, 11);
    // Repeats exactly 4096 bytes back, the farthest a reference reaches, and
    // 4097 bytes back, beyond it.
    const Bytes x = plain_data(4096, 12);
    // The repeat in at_4097 lies one byte beyond the window. If the encoder used it,
    // TypeFWriter::reference would throw and the test would fail.
    const Bytes y = plain_data(4097, 13);
    const Bytes at_4096 = x + Bytes(x.begin(), x.begin() + 100);
    const Bytes at_4097 = y + Bytes(y.begin(), y.begin() + 100);
    const struct {
        const char* name;
        Bytes data;
    } cases[] = {
        {"text", text},
        {"random", random},
        {"repeat 4096 back", at_4096},
        {"repeat 4097 back", at_4097},
        {"runs and noise", concat({Bytes(1000, 0), plain_data(30, 1), Bytes(257, 9), plain_data(3, 2)})},
        {"one byte", {0x42}},
    };
    for (const auto& c : cases) {
        const Bytes stream = greedy_type_f(c.data);
        EXPECT_EQ(expand(stream), c.data) << c.name;
    }
    // A correct round trip alone would also pass with literals throughout; the size limits show
    // that matches are really found.
    EXPECT_LT(greedy_type_f(text).size(), text.size() / 4);
    // The 100 repeated bytes should cost one long reference of 3 bytes and perhaps a new flag word
    // of 2, well within the 10 allowed.
    EXPECT_LE(greedy_type_f(at_4096).size(), greedy_type_f(x).size() + 10);
}

TEST(TypeFRun, ExpandsToItsSizeAndRefusesNone) {
    // The sizes lie around the limits of one reference: 256 is a literal and a full 255, 257 needs
    // a second reference of length 1, and 1000 takes three full ones and one of 234.
    for (const int32_t size : {1, 2, 255, 256, 257, 1000})
        EXPECT_EQ(expand(type_f_run(size, 0x5A)), Bytes(static_cast<size_t>(size), 0x5A)) << size;
    for (const int32_t size : {0, -1}) EXPECT_THROW(type_f_run(size, 0x5A), std::invalid_argument) << size;
}

// Planes have no decoder call of their own here, so the streams are checked by building a whole
// sprite set around them and cutting off the part before the plane data.
class PlaneEncoder : public testing::Test {
protected:
    // The plane data the sprite-set builder expands from stream, behind a
    // one-record list (a 44-byte header part).
    Bytes expand_planes(const Bytes& stream) const {
        // The default frame is the last in its list and so gets the end mark 255; the plane stream
        // follows its 4-byte record directly.
        Stream s = stream_of(frame_list('E', {Frame{}}) + stream);
        FileSource input(s.get(), false);
        Heap heap;
        const Decoded d = build_sprite_set(heap, input, 'E', 0, palette_.data());
        // 44 is 8 bytes of header, one 32-byte palette and one 4-byte record. The size test keeps
        // the range below from running backwards if the block is shorter.
        if (d.status != DecodeStatus::accepted || d.size < 44) return {};
        return Bytes(d.block.data() + 44, d.block.data() + d.size);
    }

    const Bytes palette_ = palette_block();
};

TEST_F(PlaneEncoder, ChoosesEachKindOfItem) {
    const Bytes unit{1, 2, 3, 4};
    // 16 bytes are 4 units, so the doubled data is a reference of count 4 in the short form; the
    // 40 units of forty need the long form. Distances are in bytes, counts in units.
    const Bytes four = plain_data(16, 3);
    const Bytes forty = plain_data(160, 4);
    Bytes run;
    // 100 equal units become one literal and a reference of count 99 at distance 4, the smallest
    // distance there is.
    for (int k = 0; k < 100; ++k) run = run + unit;
    const struct {
        const char* name;
        Bytes data;
        Bytes want;
    } cases[] = {
        {"literals only", four, PlaneWriter().literals(four).finish()},
        {"short reference", four + four, PlaneWriter().literals(four).reference(16, 4).finish()},
        {"long reference", forty + forty, PlaneWriter().literals(forty).reference(160, 40).finish()},
        {"overlapping run", run, PlaneWriter().literals(unit).reference(4, 99).finish()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encode_plane(c.data), c.want) << c.name;
        EXPECT_EQ(expand_planes(encode_plane(c.data)), c.data) << c.name;
    }
}

TEST_F(PlaneEncoder, RoundTripsThroughTheBuilder) {
    Bytes repeats;
    // Seeds 0 and 1 alternate, so each block repeats the one 8000 bytes before it. The 48000 bytes
    // in total are more than the window holds.
    for (int k = 0; k < 12; ++k) repeats = repeats + plain_data(4000, static_cast<uint8_t>(k % 2));
    // Equal seeds give equal leading bytes, so the last 400 bytes repeat the first ones from
    // exactly 32768 bytes back, the farthest a plane reference reaches.
    const Bytes far = concat({plain_data(32768, 6), plain_data(400, 6)});
    const struct {
        const char* name;
        Bytes data;
    } cases[] = {
        {"random", plain_data(4000, 12)},
        {"repeats", repeats},
        {"repeat 32768 bytes back", far},
        {"long run", Bytes(300000, 0)},
    };
    for (const auto& c : cases) EXPECT_EQ(expand_planes(encode_plane(c.data)), c.data) << c.name;
    // 300000 bytes are 75000 units: a literal, then references of 65535 and 9464 units. With the
    // flag word and end marker that makes 18 bytes.
    EXPECT_LT(encode_plane(Bytes(300000, 0)).size(), 40u);
}

// ---- records, images, palettes ---------------------------------------------

TEST(FrameList, LaysOutRecordsAndPrefixes) {
    Frame a;
    a.width = 10;
    a.height = 20;
    a.palette = 7;
    a.x = 5;
    a.y = 3;
    Frame b;
    b.width = 1;
    b.height = 2;
    b.palette = 9;
    b.x = 127;
    b.y = 510;
    // Kind E has no position fields, so the x and y set above leave no trace.
    EXPECT_EQ(frame_list('E', {a, b}), (Bytes{10, 20, 0, 7, 1, 2, 255, 9}));
    // For the first frame, x 5 and the low bit of y 3 give 0x85, and 3 >> 1 gives 1. For the
    // second, y 510 is even, so 0x7F keeps its top bit clear, and 510 >> 1 is 0xFF.
    EXPECT_EQ(frame_list('N', {a, b}), (Bytes{0x85, 0x01, 10, 20, 0, 7, 0x7F, 0xFF, 1, 2, 255, 9}));
    // Marks set by hand replace the default on any record, even an early 255 or a last one that is
    // not 255.
    a.end_mark = 255;
    b.end_mark = 3;
    EXPECT_EQ(frame_list('M', {a, b}), (Bytes{10, 20, 255, 7, 1, 2, 3, 9}));
}

TEST(FrameList, RefusesWhatItsFieldsCannotHold) {
    // Each call is wrapped in a function so that it runs inside EXPECT_THROW and not while the
    // table is built. The sprite entry and the last KT2 case reach the same field checks through
    // frame_list.
    const struct {
        const char* what;
        std::function<Bytes()> write;
    } cases[] = {
        {"kind N x 128", [] { return frame_list('N', {frame(1, 1, 0, 128)}); }},
        {"kind N x 255", [] { return frame_list('N', {frame(1, 1, 0, 0), frame(1, 1, 0, 255)}); }},
        {"kind N y 512", [] { return frame_list('N', {frame(1, 1, 0, 0, 512)}); }},
        {"kind N y 65535", [] { return frame_list('N', {frame(1, 1, 0, 0, 65535)}); }},
        {"sprite entry, kind N y 512", [] { return sprite_entry('N', {frame(1, 1, 0, 0, 512)}, {}); }},
        {"KT2 of 65536 records", [] { return expected_kt2('E', std::vector<Frame>(65536), nullptr, {}); }},
        {"KT2, kind N x 128", [] { return expected_kt2('N', {frame(1, 1, 0, 128)}, nullptr, {}); }},
    };
    for (const auto& c : cases) EXPECT_THROW(c.write(), std::invalid_argument) << c.what;

    // The largest values still fit.
    EXPECT_EQ(frame_list('N', {frame(1, 1, 0, 127, 511)}), (Bytes{0xFF, 0xFF, 1, 1, 255, 0}));
    const Bytes most = expected_kt2('E', std::vector<Frame>(65535), nullptr, {});
    // Header, one palette and 65535 records of 4 bytes: every default frame uses palette 0, so the
    // list has a single entry.
    EXPECT_EQ(most.size(), 8u + 32 + 4 * 65535u);
    EXPECT_EQ(Bytes(most.begin(), most.begin() + 8), (Bytes{'K', 'T', '2', 'E', 0xFF, 0xFF, 1, 0}));
}

TEST(ExpectedKt2, MatchesTheLayoutByHand) {
    const Bytes palettes = palette_block(2);
    Frame a;
    a.width = 10;
    a.height = 20;
    a.palette = 7;
    Frame b = a;
    b.palette = 3;
    // Palettes appear in order of first use, 7 before 3: 2 + 32 * 7 = 226 and 2 + 32 * 3 = 98. The
    // records then hold the list places 0, 1, 0 instead of the numbers 7, 3, 7.
    const Bytes want = concat({Bytes{'K', 'T', '2', 'E', 3, 0, 2, 0},
                               Bytes(palettes.begin() + 226, palettes.begin() + 258),
                               Bytes(palettes.begin() + 98, palettes.begin() + 130),
                               Bytes{10, 20, 0, 0, 10, 20, 0, 1, 10, 20, 255, 0}, Bytes{9, 9, 9, 9}});
    EXPECT_EQ(expected_kt2('E', {a, b, a}, &palettes, Bytes{9, 9, 9, 9}), want);

    // Without a palette block the one palette is 32 zero bytes. The two zeros before 10, 20 are
    // the kind N prefix for x 0 and y 0.
    const Bytes zeros = expected_kt2('N', {a}, nullptr, {});
    EXPECT_EQ(zeros, concat({Bytes{'K', 'T', '2', 'N', 1, 0, 1, 0}, Bytes(32, 0), Bytes{0, 0, 10, 20, 255, 0}}));
}

TEST(Contents, SgImagesPalettesAndPlainData) {
    const Bytes image = sg_image(40, 100, 640, 0x33);
    ASSERT_EQ(image.size(), 640u);
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 5), (Bytes{'S', 'G', 40, 100, 0x33}));
    EXPECT_EQ(is_sgd_image(image.data()), 1);
    // A total size below the header's 4 bytes cuts the header itself.
    EXPECT_EQ(sg_image(1, 1, 2), (Bytes{'S', 'G'}));

    const Bytes p = palette_block(1);
    ASSERT_EQ(p.size(), 8194u);
    // No two palettes share their first byte, so a wrong palette shows.
    std::set<uint8_t> firsts;
    for (int n = 0; n < 256; ++n) firsts.insert(p[2 + 32 * static_cast<size_t>(n)]);
    EXPECT_EQ(firsts.size(), 256u);
    EXPECT_NE(palette_block(1), palette_block(2));

    // Plain data is neither an SG image nor a frame-record list of any kind,
    // whatever its seed.
    for (int seed = 0; seed < 256; ++seed) {
        for (const size_t size : {3u, 40u}) {
            const Bytes data = plain_data(size, static_cast<uint8_t>(seed));
            ASSERT_EQ(data.size(), size);
            // The image probe gets a pointer and no length, so the 3-byte data is padded to a full
            // 4-byte header; the 40-byte data is cut to its first four.
            Bytes padded = data;
            padded.resize(4, 0);
            EXPECT_FALSE(is_sgd_image(padded.data())) << seed;
            // One kind for each record size: E has 4-byte records, N has 6-byte ones with the
            // two-byte prefix.
            for (const uint8_t kind : {'E', 'N'}) {
                Stream s = stream_of(data);
                FileSource input(s.get(), false);
                EXPECT_EQ(scan_frame_records(input, kind), FrameScan::not_list)
                    << seed << ' ' << size << ' ' << char(kind);
            }
        }
    }
    EXPECT_NE(plain_data(100, 1), plain_data(100, 2));
}

// ---- containers -----------------------------------------------------------

Bytes record_at(const Bytes& directory, int index, size_t size) {
    // The caller has to name a record inside the directory; the iterators are not checked.
    const auto at = directory.begin() + static_cast<long>(static_cast<size_t>(index) * size);
    return Bytes(at, at + static_cast<long>(size));
}

TEST(ContainerWriters, HoldTheLargestValuesOfTheirFieldsAndRefuseMore) {
    // The archive and both halves of the pair hold data up to the last
    // offset a 24-bit field reaches, so that any further entry lies past it.
    const Bytes largest(0xFFFFFF, 0x11);
    ArchiveWriter archive(2048);
    // The directory and this data together are 0xFFFFFF bytes, so the next entry starts exactly at
    // the last offset 24 bits can hold. No record is used up, so that entry gets number 0.
    archive.append_data(Bytes(0xFFFFFF - 2048, 0x22));
    const int at_last_offset = archive.add('Q', {1});
    // Largest offset and size at once; the record need not point at data that exists.
    archive.set_record(1, 9, 0xFFFFFF, 'X', 0xFFFFFF);
    ArchiveWriter empty(1024);
    SharedPairWriter pair;
    // The control file reaches the same limit through an ordinary entry, since its offsets also
    // count the 1024 bytes of directory.
    pair.add_control('P', Bytes(0xFFFFFF - 1024, 0x33));
    const int control_at_last = pair.add_control('Q', {2});
    // The conversion file has no directory, so this entry starts at 0 and can have the largest
    // size; the one after it then starts at 0xFFFFFF.
    const int conversion_largest = pair.add_conversion('R', largest);
    const int conversion_at_last = pair.add_conversion('S', {3}, 4);
    DataFileWriter data;
    data.add(std::string(21, 'N'), "EXT", {4});
    data.add("A", "B", {5});
    // Raw fields take any 32-bit value: -1 appears as four FF bytes, and 0x7FFFFFFF as FF FF FF
    // 7F, low byte first.
    data.add_raw(std::string(21, 'R'), "RAW", -1, 0x7FFFFFFF);

    EXPECT_EQ(record_at(archive.bytes(), at_last_offset, 8), (Bytes{0, 0xFF, 0xFF, 0xFF, 'Q', 0, 0, 1}));
    EXPECT_EQ(record_at(archive.bytes(), 1, 8), (Bytes{9, 0xFF, 0xFF, 0xFF, 'X', 0xFF, 0xFF, 0xFF}));
    const Bytes control = pair.control_bytes();
    EXPECT_EQ(record_at(control, control_at_last, 8), (Bytes{0, 0xFF, 0xFF, 0xFF, 'Q', 0, 0, 1}));
    EXPECT_EQ(record_at(control, conversion_largest, 8), (Bytes{1, 0, 0, 0, 'R', 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(record_at(control, conversion_at_last, 8), (Bytes{4, 0xFF, 0xFF, 0xFF, 'S', 0, 0, 1}));
    const Bytes index = data.index_bytes();
    EXPECT_EQ(record_at(index, 0, 32), (bytes_of(std::string(21, 'N') + "EXT") + Bytes{0, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(record_at(index, 1, 32), (bytes_of("A" + std::string(20, ' ') + "B  ") + Bytes{1, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(record_at(index, 2, 32),
              (bytes_of(std::string(21, 'R') + "RAW") + Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}));

    // held in the table below is a reference, so these snapshots are named objects that outlive
    // it. Each returns everything its writer holds, directory and data together.
    const std::function<Bytes()> archive_bytes = [&] { return archive.bytes(); };
    const std::function<Bytes()> empty_bytes = [&] { return empty.bytes(); };
    const std::function<Bytes()> pair_bytes = [&] { return pair.control_bytes() + pair.conversion_bytes(); };
    const std::function<Bytes()> data_bytes = [&] { return data.index_bytes() + data.data_bytes(); };
    // Each call breaks one limit. The writer named empty has its offset well in range, so only the
    // size of 2^24 can be refused there, and index 2 lies inside the directory, where a bad index
    // would throw out_of_range instead.
    const struct {
        const char* what;
        const std::function<Bytes()>& held;  // what the writer holds
        std::function<void()> call;
    } refused[] = {
        {"archive entry past the last offset", archive_bytes, [&] { archive.add('Q', {1}); }},
        {"archive entry of 2^24 bytes", empty_bytes, [&] { empty.add('Q', largest + Bytes{0}); }},
        {"archive record offset 2^24", archive_bytes, [&] { archive.set_record(2, 0, 0x1000000, 'Q', 1); }},
        {"archive record offset -1", archive_bytes, [&] { archive.set_record(2, 0, -1, 'Q', 1); }},
        {"archive record size 2^24", archive_bytes, [&] { archive.set_record(2, 0, 2048, 'Q', 0x1000000); }},
        {"archive record size -1", archive_bytes, [&] { archive.set_record(2, 0, 2048, 'Q', -1); }},
        {"control entry past the last offset", pair_bytes, [&] { pair.add_control('Q', {1}); }},
        {"conversion entry past the last offset", pair_bytes, [&] { pair.add_conversion('Q', {1}); }},
        {"data file name of 22 bytes", data_bytes, [&] { data.add(std::string(22, 'N'), "BIN", {1}); }},
        {"data file extension of 4 bytes", data_bytes, [&] { data.add("NAME", "BINS", {1}); }},
        {"raw name field of 22 bytes", data_bytes, [&] { data.add_raw(std::string(22, 'N'), "BIN", 0, 1); }},
        {"raw extension field of 4 bytes", data_bytes, [&] { data.add_raw("NAME", "BINS", 0, 1); }},
    };
    for (const auto& r : refused) {
        // Taken afresh for each case, so one failure does not spread to the cases after it.
        const Bytes before = r.held();
        EXPECT_THROW(r.call(), std::invalid_argument) << r.what;
        // Neither a record nor data of a refused entry stays behind.
        EXPECT_TRUE(r.held() == before) << r.what;
    }
}

TEST(StreamOf, ReadsBackFromTheFirstByte) {
    const Bytes data = plain_data(70000);
    Stream s = stream_of(data);
    EXPECT_EQ(std::ftell(s.get()), 0);
    // One byte more than was written, so a stream that holds extra bytes would show in the count
    // returned by fread.
    Bytes back(data.size() + 1);
    EXPECT_EQ(std::fread(back.data(), 1, back.size(), s.get()), data.size());
    back.pop_back();
    EXPECT_EQ(back, data);
    // An empty stream is still a valid open file, and its first read meets the end.
    Stream empty = stream_of({});
    EXPECT_EQ(std::fgetc(empty.get()), EOF);
}

}  // namespace
}  // namespace varnex::test
