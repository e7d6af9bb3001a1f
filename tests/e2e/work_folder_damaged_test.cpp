// A game with a damaged entry through the work folder and the real
// binaries: unpack, edit, status, pack WORK; varnex converts the result as
// it converts the base up to the damaged entry, with the edits, and stops
// there with the same message; the damaged entry's record and stored bytes
// are the base's; a file under its name replaces it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/formats.h"
#include "support/scratch.h"

namespace varnex::test {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using Files = std::map<std::string, Bytes>;

// varnex's output of the words (relative to cwd) in a fresh directory.
RunResult varnex_into(const ScratchDir& dir, const std::string& cwd, std::vector<std::string> words,
                      const std::string& out, Files& files) {
    fs::remove_all(dir / out);
    make_directory(dir / out);
    words.push_back(fs::relative(dir / out, dir / cwd).string());
    const RunResult r = run_varnex(words, dir / cwd);
    files = files_of(dir / out);
    return r;
}

// Record 2 of STAGE.BGK is a type F stream whose reference reaches before
// the first output byte; the records around it convert.
void write_game(const ScratchDir& dir) {
    ArchiveWriter control;
    control.add('P', palette_block(2));
    control.write(dir / "CG.AGK");
    ArchiveWriter conv;
    conv.add('Q', plain_data(300));
    conv.add('X', sg_image(40, 100, 500));
    conv.add('F', TypeFWriter().literal(1).reference(4, 3).finish());
    conv.add('Q', plain_data(200, 5));
    conv.add('E', sprite_entry('E', {frame(4, 2, 3), frame(2, 2, 9)}, plain_data(256, 4)));
    conv.write(dir / "STAGE.BGK");
    DataFileWriter data;
    data.add("COLORS", "PAL", palette_block(2));
    data.add("README", "TXT", bytes_of("hello"));
    data.write(dir / "MAIN.DAT", dir / "MAIN.IDX");
}

// A record of an archive's directory and the data it points to.
struct Stored {
    Bytes record;
    Bytes data;
};

Stored stored_of(const Bytes& archive, int index) {
    Stored s;
    s.record.assign(archive.begin() + 8 * index, archive.begin() + 8 * index + 8);
    const size_t offset = size_t{s.record[1]} << 16 | size_t{s.record[2]} << 8 | s.record[3];
    const size_t size = size_t{s.record[5]} << 16 | size_t{s.record[6]} << 8 | s.record[7];
    s.data.assign(archive.begin() + static_cast<std::ptrdiff_t>(std::min(offset, archive.size())),
                  archive.begin() + static_cast<std::ptrdiff_t>(std::min(offset + size, archive.size())));
    return s;
}

TEST(WorkFolderDamaged, AnEditedGameWithADamagedEntryPacksAndStopsWhereTheBaseStops) {
    ScratchDir dir;
    write_game(dir);
    RunResult r = run_tool({"unpack", "-c", "CG.AGK", "STAGE.BGK", "MAIN.DAT", "-o", "work", "-q"}, dir.path());
    ASSERT_EQ(r.status, 1) << "the damaged entry is reported";
    ASSERT_NE(r.err.find("varnex-tool: STAGE.BGK: record 2: "), std::string::npos) << r.err;
    r = run_tool({"status", "work"}, dir.path());
    EXPECT_EQ(r.out, "STAGE.BGK: unchanged\nMAIN.DAT: unchanged\n");

    // One entry before the damaged one and one after it.
    const Bytes first = plain_data(120, 8);
    const Bytes fourth = plain_data(700, 9);
    write_file(dir / "work/STAGE.BGK/BSTAQ000", first);
    write_file(dir / "work/STAGE.BGK/BSTAQ003", fourth);
    r = run_tool({"status", "work"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "changed STAGE.BGK/BSTAQ000\nchanged STAGE.BGK/BSTAQ003\n"
              "STAGE.BGK: 2 changed, 0 added, 0 missing, 0 ignored, 0 refused\nMAIN.DAT: unchanged\n");
    r = run_tool({"status", "--json", "work"}, dir.path());
    EXPECT_EQ(json::parse(r.out)["containers"][0]["state"], "changed");

    r = run_tool({"pack", "work", "-o", "out", "-v"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("STAGE.BGK: kept record 2: damaged, kept as the base stores it: "),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("STAGE.BGK: 2 unchanged, 2 changed, 0 added, 1 kept (not in the directory; 1 of them "
                         "damaged), 0 ignored; "),
              std::string::npos)
        << r.out;
    EXPECT_FALSE(fs::exists(dir / "out/CG.AGK")) << "the control archive is only read";

    // varnex on the result: the edited folder up to the damaged entry, and
    // the base's message there.
    Files from_base;
    Files from_result;
    const RunResult on_base = varnex_into(dir, ".", {"CG.AGK", "STAGE.BGK"}, "v-base", from_base);
    const RunResult on_result = varnex_into(dir, "out", {"../CG.AGK", "STAGE.BGK"}, "v-out", from_result);
    EXPECT_EQ(on_base.status, 1);
    EXPECT_EQ(on_result.status, 1);
    EXPECT_FALSE(on_base.err.empty());
    EXPECT_EQ(on_result.err, on_base.err);
    const Files work = files_of(dir / "work/STAGE.BGK");
    ASSERT_EQ(from_result.size(), 2u);
    for (const auto& [name, bytes] : from_result) EXPECT_EQ(bytes, work.at(name)) << name;
    EXPECT_EQ(from_result.at("BSTAQ000"), first);
    EXPECT_EQ(from_base.size(), 2u);

    // The damaged entry is the base's, record and bytes; the edit after it
    // is in the result.
    const Stored base_damaged = stored_of(read_file(dir / "STAGE.BGK"), 2);
    const Stored result_damaged = stored_of(read_file(dir / "out/STAGE.BGK"), 2);
    EXPECT_EQ(result_damaged.record, base_damaged.record);
    EXPECT_FALSE(base_damaged.data.empty());
    EXPECT_EQ(result_damaged.data, base_damaged.data);
    r = run_tool({"cat", "CG.AGK", "out/STAGE.BGK", "BSTAQ003"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(bytes_of(r.out), fourth);
    r = run_tool({"test", "CG.AGK", "out/STAGE.BGK"}, dir.path());
    EXPECT_NE(r.out.find(", 1 damaged"), std::string::npos) << r.out;

    // A file under the damaged entry's name replaces it: the result then
    // converts whole, to the folder.
    const Bytes text = bytes_of(std::string(900, 'a') + "castle gate at dawn");
    write_file(dir / "work/STAGE.BGK/BSTAF002", text);
    r = run_tool({"status", "work"}, dir.path());
    EXPECT_NE(r.out.find("changed STAGE.BGK/BSTAF002\n"), std::string::npos) << r.out;
    r = run_tool({"pack", "work", "-o", "out2"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("2 unchanged, 3 changed, 0 added, 0 kept (not in the directory), "), std::string::npos) << r.out;
    Files whole;
    const RunResult replaced = varnex_into(dir, "out2", {"../CG.AGK", "STAGE.BGK"}, "v-out2", whole);
    EXPECT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_EQ(whole, files_of(dir / "work/STAGE.BGK"));
}

}  // namespace
}  // namespace varnex::test
