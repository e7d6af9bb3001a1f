// Round trips through the real varnex: every kind of container is converted,
// packed back unedited (the base again, byte for byte), then edited in every
// way a translator edits and packed again; varnex of the result must give
// the edited directory, and only the edited entries may differ from the base.
#include <gtest/gtest.h>

#include <functional>

#include "base/byte_order.h"
#include "fixture.h"

namespace varnex::test {
namespace {

// Text that type F shrinks well.
Bytes text_like(size_t size, int seed) {
    static const std::string kWords[] = {"the ", "castle ", "gate ", "opens ", "at ", "dawn ", "and ", "night "};
    std::string s;
    for (size_t i = 0; s.size() < size; ++i) s += kWords[(i * 5 + static_cast<size_t>(seed) + i / 7) % 8];
    s.resize(size);
    return bytes_of(s);
}

// Plane data of runs and repeats, a multiple of 4 bytes.
Bytes planes_like(size_t units, uint8_t seed) {
    Bytes out;
    for (size_t i = 0; i < units; ++i) {
        const uint8_t v = static_cast<uint8_t>(seed + (i / 9) % 5);
        out.insert(out.end(), {v, static_cast<uint8_t>(v ^ 0x0F), v, 0});
    }
    return out;
}

std::vector<Frame> frames_on(uint8_t a, uint8_t b) { return {frame(2, 3, a), frame(1, 1, b), frame(4, 2, a)}; }

struct Allowed {
    int64_t start;
    int64_t end;
};

// Every byte that differs within the base's length lies in an allowed range.
void expect_differs_only_in(const Bytes& base, const Bytes& out, const std::vector<Allowed>& allowed,
                            const std::string& what) {
    ASSERT_GE(out.size(), base.size()) << what;
    for (size_t p = 0; p < base.size(); ++p) {
        if (base[p] == out[p]) continue;
        bool ok = false;
        for (const Allowed& a : allowed) ok = ok || (static_cast<int64_t>(p) >= a.start && static_cast<int64_t>(p) < a.end);
        ASSERT_TRUE(ok) << what << ": byte " << p << " differs outside the edited entries";
    }
}

// An archive record's bytes and the data it points to in the result.
void allow_archive_record(std::vector<Allowed>& dir_allowed, std::vector<Allowed>& data_allowed, const Bytes& dir_image,
                          int index) {
    const uint8_t* r = dir_image.data() + 8 * index;
    dir_allowed.push_back({8 * index, 8 * index + 8});
    const int64_t offset = read_be24(r + 1);
    data_allowed.push_back({offset, offset + read_be24(r + 5)});
}

void allow_data_record(std::vector<Allowed>& idx_allowed, std::vector<Allowed>& dat_allowed, const Bytes& idx,
                       int index) {
    const uint8_t* r = idx.data() + 32 * index;
    idx_allowed.push_back({32 * index, 32 * index + 32});
    const int64_t offset = read_le32(r + 24);
    dat_allowed.push_back({offset, offset + read_le32(r + 28)});
}

// One container of every layout, and the edits made on its files.
struct Case {
    const char* name;
    std::vector<std::string> containers;
    std::function<void(const PackFixture&)> write_base;
    // Edits the files; returns the records whose entries it changed or added.
    std::function<std::vector<int>(const PackFixture&)> edit;
    // Checks that only those records' bytes differ from the base.
    std::function<void(const PackFixture&, const std::vector<int>&)> check_layout;
};

// A KT2's plane bytes edited: the last 16 bytes take a new pattern.
void edit_planes(const PackFixture& f, const std::string& name) {
    Bytes kt2 = f.read(name);
    for (size_t k = kt2.size() - 16; k < kt2.size(); ++k) kt2[k] = static_cast<uint8_t>(0x40 + (k % 4 == 3 ? 0 : 3));
    f.write(name, kt2);
}

void flip(const PackFixture& f, const std::string& name, size_t at) {
    Bytes b = f.read(name);
    b[at] ^= 0x5A;
    f.write(name, b);
}

void check_plain_pair(const PackFixture& f, const std::vector<int>& edited, const std::string& conv) {
    const Bytes base = read_file(f.base(conv));
    const Bytes out = read_file(f.dir() / ("OUT/" + conv));
    std::vector<Allowed> allowed;
    for (int i : edited) allow_archive_record(allowed, allowed, out, i);
    expect_differs_only_in(base, out, allowed, conv);
}

Bytes sprite(uint8_t kind, uint8_t a, uint8_t b, size_t units = 256) {
    return sprite_entry(kind, frames_on(a, b), planes_like(units, kind));
}

std::vector<Case> cases() {
    std::vector<Case> list;
    // A pair with directories of its own, 2048 bytes.
    list.push_back({"plain_pair",
                    {"CG.AGK", "STAGE.BGK"},
                    [](const PackFixture& f) {
                        ArchiveWriter control;
                        control.add('X', plain_data(100));
                        control.add('P', palette_block(3));
                        control.write(f.base("CG.AGK"));
                        ArchiveWriter conv;
                        conv.add('Q', plain_data(300));                                // 0 stored
                        conv.add('X', sg_image(40, 100, 500));                         // 1 stored SG image
                        conv.add('F', greedy_type_f(sg_image(40, 100, 640, 0x22)));    // 2 type F SG image
                        conv.add('F', greedy_type_f(text_like(2000, 1)));              // 3 type F
                        conv.skip();                                                   // 4 empty
                        conv.add('E', sprite('E', 5, 9));                              // 5
                        conv.add('M', sprite('M', 1, 2));                              // 6
                        conv.add('N', sprite('N', 7, 7));                              // 7
                        conv.add('Q', plain_data(50, 2));                              // 8
                        conv.write(f.base("STAGE.BGK"));
                    },
                    [](const PackFixture& f) {
                        flip(f, "BSTAQ000", 10);
                        Bytes sg = f.read("BSTAX001.SGD");
                        sg[100] = 0x77;
                        f.write("BSTAX001.SGD", sg);
                        f.write("BSTAF003", text_like(2600, 3));  // grows: appended
                        edit_planes(f, "BSTAE005.KT2");
                        flip(f, "BSTAN007.KT2", f.read("BSTAN007.KT2").size() - 3);
                        f.write("BSTAQ004", plain_data(120, 9));
                        return std::vector<int>{0, 1, 3, 4, 5, 7};
                    },
                    [](const PackFixture& f, const std::vector<int>& e) { check_plain_pair(f, e, "STAGE.BGK"); }});
    // The shared directory of GR: the control archive's directory holds the
    // conversion group's records, whose data lies in GR.BGK.
    list.push_back({"shared_pair",
                    {"CG.AGK", "GR.BGK"},
                    [](const PackFixture& f) {
                        SharedPairWriter pair(0);
                        pair.add_control('X', plain_data(100));                 // 0
                        pair.add_control('P', palette_block(4));                // 1
                        pair.add_conversion('Q', plain_data(200));              // 2
                        pair.add_conversion('F', greedy_type_f(text_like(900, 2)));  // 3
                        pair.skip();                                            // 4
                        pair.add_conversion('E', sprite('E', 3, 4));            // 5
                        pair.add_conversion('N', sprite('N', 3, 4));            // 6: stored in a shared directory
                        pair.add_conversion('F', greedy_type_f(sg_image(20, 30, 700, 0x31)));  // 7
                        pair.write(f.base("CG.AGK"), f.base("GR.BGK"));
                    },
                    [](const PackFixture& f) {
                        flip(f, "BGRQ002", 5);
                        f.write("BGRF003", text_like(700, 4));  // shrinks: in place
                        edit_planes(f, "BGRE005.KT2");
                        Bytes sg = f.read("BGRF007.SGD");
                        sg[300] = 0x01;
                        f.write("BGRF007.SGD", sg);
                        f.write("BGRX004", plain_data(64, 4));
                        return std::vector<int>{2, 3, 4, 5, 7};
                    },
                    [](const PackFixture& f, const std::vector<int>& edited) {
                        const Bytes control = read_file(f.base("CG.AGK"));
                        const Bytes conv = read_file(f.base("GR.BGK"));
                        const Bytes out_control = read_file(f.dir() / "OUT/CG.AGK");
                        const Bytes out_conv = read_file(f.dir() / "OUT/GR.BGK");
                        std::vector<Allowed> dir_allowed;
                        std::vector<Allowed> data_allowed;
                        for (int i : edited) allow_archive_record(dir_allowed, data_allowed, out_control, i);
                        expect_differs_only_in(control, out_control, dir_allowed, "CG.AGK");
                        EXPECT_EQ(out_control.size(), control.size());
                        expect_differs_only_in(conv, out_conv, data_allowed, "GR.BGK");
                    }});
    // PELDOR2: 1024-byte directories for both archives.
    list.push_back({"peldor2_pair",
                    {"CG.AGK", "PELDOR2.BGK"},
                    [](const PackFixture& f) {
                        ArchiveWriter control(1024);
                        control.add('P', palette_block(5));
                        control.write(f.base("CG.AGK"));
                        ArchiveWriter conv(1024);
                        conv.add('F', greedy_type_f(text_like(1500, 5)));  // 0
                        conv.add('M', sprite('M', 0, 255));                // 1
                        conv.skip(3);
                        conv.add('Q', plain_data(80, 5));                  // 5
                        conv.write(f.base("PELDOR2.BGK"));
                    },
                    [](const PackFixture& f) {
                        f.write("BPELF000", text_like(1500, 6));
                        edit_planes(f, "BPELM001.KT2");
                        f.write("BPELF127", text_like(400, 7));  // the last slot, under kind F
                        return std::vector<int>{0, 1, 127};
                    },
                    [](const PackFixture& f, const std::vector<int>& e) { check_plain_pair(f, e, "PELDOR2.BGK"); }});
    // A data file with its palette record, a sprite set and every other kind.
    list.push_back({"data_file",
                    {"GAME.DAT"},
                    [](const PackFixture& f) {
                        DataFileWriter data;
                        data.add("README", "TXT", text_like(400, 8));       // 0
                        data.add("PAL", "BIN", palette_block(6));           // 1
                        data.add("HERO", "SGN", sprite('N', 10, 11, 300));  // 2 -> HERO.KT2
                        data.add("TITLE", "PIC", sg_image(30, 40, 600));    // 3 -> TITLE.SGD
                        data.add("NOISE", "", plain_data(90));              // 4
                        data.add("PLAIN", "SGN", plain_data(70, 3));        // 5 not a list: stored
                        data.write(f.base("GAME.DAT"), f.base("GAME.IDX"));
                    },
                    [](const PackFixture& f) {
                        f.write("README.TXT", text_like(500, 9));  // grows: appended
                        edit_planes(f, "HERO.KT2");
                        Bytes sg = f.read("TITLE.SGD");
                        sg[50] = 0x99;
                        f.write("TITLE.SGD", sg);
                        f.write("NEW.TXT", text_like(33, 1));         // a new record
                        f.write("GHOST.KT2", f.read("HERO.KT2"));     // a new sprite set record
                        return std::vector<int>{0, 2, 3, 6, 7};
                    },
                    [](const PackFixture& f, const std::vector<int>& edited) {
                        const Bytes idx = read_file(f.base("GAME.IDX"));
                        const Bytes dat = read_file(f.base("GAME.DAT"));
                        const Bytes out_idx = read_file(f.dir() / "OUT/GAME.IDX");
                        const Bytes out_dat = read_file(f.dir() / "OUT/GAME.DAT");
                        std::vector<Allowed> idx_allowed;
                        std::vector<Allowed> dat_allowed;
                        for (int i : edited) allow_data_record(idx_allowed, dat_allowed, out_idx, i);
                        expect_differs_only_in(idx, out_idx, idx_allowed, "GAME.IDX");
                        expect_differs_only_in(dat, out_dat, dat_allowed, "GAME.DAT");
                        EXPECT_EQ(out_idx.size(), idx.size() + 2 * 32);
                    }});
    return list;
}

class RoundTrip : public ::testing::TestWithParam<Case> {};

TEST_P(RoundTrip, UneditedDirectoryGivesTheBaseBackByteForByte) {
    const Case& c = GetParam();
    PackFixture f;
    c.write_base(f);
    ASSERT_TRUE(f.convert(c.containers));
    const PackRun r = f.pack();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find(" 0 changed, 0 added, 0 kept"), std::string::npos) << r.out;
    for (const auto& [name, bytes] : f.output()) EXPECT_EQ(bytes, read_file(f.base(name))) << name;
    EXPECT_EQ(f.output().count(c.containers.back()), 1u);
}

TEST_P(RoundTrip, EditedDirectoryConvertsBackToItselfAndOnlyEditedEntriesDiffer) {
    const Case& c = GetParam();
    PackFixture f;
    c.write_base(f);
    ASSERT_TRUE(f.convert(c.containers));
    const std::vector<int> edited = c.edit(f);
    const PackRun r = f.pack(false, true);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // A -v line for each changed or added entry, and no other.
    size_t lines = 0;
    for (size_t at = 0; (at = r.out.find('\n', at)) != std::string::npos; ++at) ++lines;
    EXPECT_EQ(lines, edited.size() + 1) << r.out;
    EXPECT_EQ(f.convert_output(), f.files());
    c.check_layout(f, edited);
}

TEST_P(RoundTrip, MissingFilesKeepTheirEntries) {
    const Case& c = GetParam();
    PackFixture f;
    c.write_base(f);
    ASSERT_TRUE(f.convert(c.containers));
    const Tree all = f.files();
    // The first file of the directory that is no palette block goes.
    std::string gone;
    for (const auto& [name, bytes] : all)
        if (bytes.size() != 8194 && gone.empty()) gone = name;
    f.remove(gone);
    const PackRun r = f.pack();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(" 1 kept"), std::string::npos) << r.out;
    for (const auto& [name, bytes] : f.output()) EXPECT_EQ(bytes, read_file(f.base(name))) << name;
    EXPECT_EQ(f.convert_output(), all);
}

TEST_P(RoundTrip, DryRunProvesAndSummarisesButWritesNothing) {
    const Case& c = GetParam();
    PackFixture f;
    c.write_base(f);
    ASSERT_TRUE(f.convert(c.containers));
    c.edit(f);
    const PackRun r = f.pack(true, true);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(f.output().empty());
    EXPECT_NE(r.out.find("(dry run: nothing written)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("changed "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("added "), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Containers, RoundTrip, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// In a UTF-8 locale varnex writes CP932 names as UTF-8; pack maps them back,
// for a record of the base and for a new one.
TEST(RoundTripNames, Utf8NamesMapBackToTheirCp932Bytes) {
    PackFixture f;
    DataFileWriter data;
    data.add(sjis("城門"), "TXT", text_like(100, 1));
    data.add("PAL", "BIN", palette_block(2));
    data.write(f.base("GAME.DAT"), f.base("GAME.IDX"));
    const std::vector<std::string> utf8 = {"LC_ALL=C.UTF-8"};
    ASSERT_TRUE(f.convert({"GAME.DAT"}, utf8));
    ASSERT_EQ(f.files().count("城門.TXT"), 1u);
    f.write("城門.TXT", text_like(120, 2));
    f.write("夜明け.TXT", text_like(40, 3));
    const PackRun r = f.pack(false, false, TextMode::utf8);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(f.convert_output(utf8), f.files());
    // The new record's name field holds the CP932 bytes.
    const Bytes idx = read_file(f.dir() / "OUT/GAME.IDX");
    ASSERT_EQ(idx.size(), 3u * 32);
    EXPECT_EQ(std::string(idx.begin() + 64, idx.begin() + 64 + 6), sjis("夜明け"));
}

}  // namespace
}  // namespace varnex::test
