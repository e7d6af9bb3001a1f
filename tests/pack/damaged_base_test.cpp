// A base with a damaged entry: pack keeps it as the base stores it and
// rebuilds the rest. The result must list as the base lists (through the
// real varnex-tool), the damaged entry with the same reason and the same
// stored bytes, the edited ones as their files; a file under a damaged
// entry's name replaces it and must then convert.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "fixture.h"
#include "platform/sha256.h"

namespace varnex::test {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

// A type F stream whose reference reaches before the first output byte.
Bytes bad_type_f() { return TypeFWriter().literal(1).reference(4, 3).finish(); }

// A sprite set whose planes end early.
Bytes cut_sprite(uint8_t kind) {
    Bytes entry = sprite_entry(kind, {frame(4, 2, 3), frame(2, 2, 9)}, plain_data(256, 4));
    entry.resize(entry.size() - 40);
    return entry;
}

// Files: BSTAQ000, BSTAF001 (damaged), BSTAQ002, BSTAX003.SGD.
void write_pair(const PackFixture& f) {
    f.write_control();
    ArchiveWriter conv;
    conv.add('Q', plain_data(300));
    conv.add('F', bad_type_f());
    conv.add('Q', plain_data(200, 7));
    conv.add('X', sg_image(40, 100, 500));
    conv.write(f.base("STAGE.BGK"));
}

// Files: BSTAQ000, BSTAQ001 whose record claims 400 bytes more than the
// archive holds (damaged: the last data, cut short).
void write_cut_pair(const PackFixture& f) {
    f.write_control();
    ArchiveWriter conv;
    conv.add('Q', plain_data(300));
    const int last = conv.add('Q', plain_data(100, 2));
    conv.write(f.base("STAGE.BGK"));
    Bytes bytes = read_file(f.base("STAGE.BGK"));
    const int64_t offset = static_cast<int64_t>(bytes.size()) - 100;
    bytes[8 * last + 5] = 0;
    bytes[8 * last + 6] = 0x01;  // 500 bytes, 400 of them past the end
    bytes[8 * last + 7] = 0xF4;
    ASSERT_EQ(bytes[8 * last + 1] * 65536 + bytes[8 * last + 2] * 256 + bytes[8 * last + 3], offset);
    write_file(f.base("STAGE.BGK"), bytes);
}

// The same in a shared directory (GR): BGRQ001, BGRF002 (damaged), BGRQ003.
void write_shared(const PackFixture& f) {
    SharedPairWriter pair(0);
    pair.add_control('P', palette_block(4));
    pair.add_conversion('Q', plain_data(300));
    pair.add_conversion('F', bad_type_f());
    pair.add_conversion('Q', plain_data(200, 7));
    pair.write(f.base("CG.AGK"), f.base("GR.BGK"));
}

// Files: PAL.BIN, HERO.SGN (damaged: a sprite set cut short), A:B.TXT
// (damaged: a name varnex refuses to write under), README.TXT.
void write_data(const PackFixture& f) {
    DataFileWriter data;
    data.add("PAL", "BIN", palette_block(6));
    data.add("HERO", "SGN", cut_sprite('N'));
    data.add("A:B", "TXT", bytes_of("unsafe"));
    data.add("README", "TXT", text_like(300));
    data.write(f.base("GAME.DAT"), f.base("GAME.IDX"));
}

// The sprite set varnex builds from a sound HERO.SGN on GAME.DAT's palette.
Bytes sound_sprite_set(const PackFixture& f) {
    DataFileWriter data;
    data.add("PAL", "BIN", palette_block(6));
    data.add("HERO", "SGN", sprite_entry('N', {frame(2, 2, 5)}, plain_data(64, 3)));
    data.write(f.dir() / "SOUND.DAT", f.dir() / "SOUND.IDX");
    const RunResult r = run_tool({"cat", "SOUND.DAT", "HERO.KT2"}, f.dir().path());
    EXPECT_EQ(r.status, 0) << r.err;
    return bytes_of(r.out);
}

const std::vector<std::string> kPair = {"CG.AGK", "STAGE.BGK"};
const std::vector<std::string> kData = {"GAME.DAT"};
const std::vector<std::string> kShared = {"CG.AGK", "GR.BGK"};

// varnex-tool's listing of the containers below dir (relative to the
// fixture), each entry with the stored bytes its record points to.
json listing(const PackFixture& f, const std::string& dir, const std::vector<std::string>& words) {
    std::vector<std::string> args = {"list", "--json"};
    for (const std::string& w : words) args.push_back(fs::exists(f.dir() / (dir + "/" + w)) ? w : "../BASE/" + w);
    const RunResult r = run_tool(args, f.dir() / dir);
    json doc = json::parse(r.out);
    const Bytes data = read_file(f.dir() / (dir + "/" + words.back()));
    for (json& e : doc["entries"]) {
        const int64_t from = std::clamp<int64_t>(e["offset"].get<int64_t>(), 0, static_cast<int64_t>(data.size()));
        const int64_t to = std::clamp<int64_t>(from + std::max<int64_t>(e["stored_size"].get<int64_t>(), 0), from,
                                               static_cast<int64_t>(data.size()));
        e["stored"] = sha256_hex(Bytes(data.begin() + from, data.begin() + to));
    }
    return doc;
}

struct Case {
    const char* name;
    std::function<void(const PackFixture&)> write_base;
    std::vector<std::string> containers;
    std::function<void(const PackFixture&)> edit;
    std::vector<int> edited;  // records whose entries the edit changes
    int damaged_after;        // damaged entries of the result
};

std::vector<Case> cases() {
    return {
        // After the damaged record, and larger: appended.
        {"pair_entry_after_the_damaged_one", write_pair, kPair,
         [](const PackFixture& f) { f.write("BSTAQ002", plain_data(900, 5)); }, {2}, 1},
        // Before it, in place.
        {"pair_entry_before_the_damaged_one", write_pair, kPair,
         [](const PackFixture& f) { f.write("BSTAQ000", plain_data(100, 9)); }, {0}, 1},
        {"pair_damaged_entry_replaced", write_pair, kPair,
         [](const PackFixture& f) { f.write("BSTAF001", text_like(2500)); }, {1}, 0},
        {"shared_directory_entry_after_the_damaged_one", write_shared, kShared,
         [](const PackFixture& f) { f.write("BGRQ003", plain_data(900, 5)); }, {3}, 1},
        // In place: the data that reaches past the end stays so.
        {"cut_short_entry_kept_past_an_edit_in_place", write_cut_pair, kPair,
         [](const PackFixture& f) { f.write("BSTAQ000", plain_data(250, 4)); }, {0}, 1},
        {"data_file_entries_edited_and_added", write_data, kData,
         [](const PackFixture& f) {
             f.write("README.TXT", text_like(700));
             f.write("NEW.TXT", bytes_of("a new record"));
         },
         {3, 4}, 2},
        // A sprite set under the damaged SGN record's sprite-set name.
        {"data_file_damaged_sprite_set_replaced", write_data, kData,
         [](const PackFixture& f) { f.write("HERO.KT2", sound_sprite_set(f)); },
         {1}, 1},
    };
}

class DamagedBase : public ::testing::TestWithParam<Case> {};

TEST_P(DamagedBase, KeepsTheDamagedEntryAsStoredAndRebuildsTheRest) {
    const Case& c = GetParam();
    PackFixture f;
    c.write_base(f);
    ASSERT_FALSE(f.convert(c.containers)) << "varnex stops at the damaged entry";
    c.edit(f);
    const PackRun r = f.pack(false, true);
    ASSERT_EQ(r.status, 0) << r.err;
    const json before = listing(f, "BASE", c.containers);
    const json after = listing(f, "OUT", c.containers);
    ASSERT_GE(after["entries"].size(), before["entries"].size());
    int damaged = 0;
    const Tree files = f.files();
    for (size_t i = 0; i < after["entries"].size(); ++i) {
        const json& e = after["entries"][i];
        SCOPED_TRACE(e.dump());
        const int record = e["record"];
        if (e["result"] == "damaged") ++damaged;
        if (std::ranges::find(c.edited, record) != c.edited.end()) {
            ASSERT_FALSE(e["name"].is_null());
            EXPECT_EQ(e["written_size"], files.at(e["name"]).size());
            continue;
        }
        // Every other entry lists as the base's, stored bytes and reason
        // included.
        EXPECT_EQ(e, before["entries"][i]);
        if (e["result"] == "damaged") {
            EXPECT_NE(r.out.find("kept record " + std::to_string(record) + ": damaged, kept as the base stores it"),
                      std::string::npos)
                << r.out;
        }
    }
    EXPECT_EQ(damaged, c.damaged_after);
    const std::string kept = c.damaged_after > 0 ? "; " + std::to_string(c.damaged_after) + " of them damaged), "
                                                 : "kept (not in the directory), ";
    EXPECT_NE(r.out.find(kept), std::string::npos) << r.out;
    // Without a damaged entry left varnex converts the whole result, each
    // file of the directory as it is.
    if (c.damaged_after == 0) {
        const Tree again = f.convert_output();
        ASSERT_FALSE(again.empty());
        for (const auto& [name, bytes] : files) EXPECT_EQ(again.at(name), bytes) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedBase, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A damaged entry whose record reaches past the end of the archive cannot
// stay as it is when new data must go after the end: refused, nothing
// written.
TEST(DamagedBaseRefused, NewDataWhereAKeptDamagedEntryReachesPastTheEnd) {
    PackFixture f;
    write_cut_pair(f);
    ASSERT_FALSE(f.convert(kPair));
    f.write("BSTAQ000", plain_data(600, 4));
    const PackRun r = f.pack();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("varnex-tool: record 1: pack keeps this damaged entry as the base stores it, but its record "
                         "reaches past the base's end, and the rebuilt container would grow into it: only edits that "
                         "fit in their entries' places can be packed\n"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(f.output().empty());
}

// A file under the name of a damaged entry whose record lies far past the
// end goes after the end, not into a gap up to where the record pointed.
TEST(DamagedBaseReplaced, APlacePastTheEndIsNotFilledUpTo) {
    PackFixture f;
    f.write_control();
    ArchiveWriter conv;
    conv.add('Q', plain_data(300));
    const int far = conv.add('Q', plain_data(10));
    conv.set_record(far, 0, 0x100000, 'Q', 100);
    conv.write(f.base("STAGE.BGK"));
    ASSERT_FALSE(f.convert(kPair));
    f.write("BSTAQ001", plain_data(50, 3));
    const PackRun r = f.pack(false, true);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("changed BSTAQ001: 50 bytes at offset "), std::string::npos) << r.out;
    EXPECT_EQ(read_file(f.dir() / "OUT/STAGE.BGK").size(), read_file(f.base("STAGE.BGK")).size() + 50);
    EXPECT_EQ(f.convert_output(), f.files());
}

// A file under a damaged entry's name that does not convert is refused as
// any edit is.
TEST(DamagedBaseRefused, AReplacementMustConvert) {
    PackFixture f;
    write_data(f);
    ASSERT_FALSE(f.convert(kData));
    f.write("HERO.KT2", bytes_of("not a sprite set"));
    const PackRun r = f.pack();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("varnex-tool: HERO.KT2: "), std::string::npos) << r.err;
    EXPECT_TRUE(f.output().empty());
}

}  // namespace
}  // namespace varnex::test
