// varnex-tool held against varnex: for any containers, list names every
// file varnex writes into an empty directory, with its size, in the same
// order, and the entry at which varnex fails is the first damaged one;
// test exits 0 exactly when varnex converts everything.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/formats.h"
#include "support/sample_containers.h"
#include "support/scratch.h"

namespace varnex::test {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

// One file by name and size. The defaulted equality lets two vectors of these be compared in one
// step, which checks names, sizes and order together.
struct Written {
    std::string name;
    size_t size;
    bool operator==(const Written&) const = default;
};

// What varnex wrote, in the order of its progress lines.
std::vector<Written> varnex_writes(const ScratchDir& dir, const std::vector<std::string>& containers, int& status) {
    // Callers run many container sets in one scratch directory, so out is emptied first; a file
    // left by an earlier set would otherwise pass the existence check below and count as written
    // by this run.
    fs::remove_all(dir / "out");
    fs::create_directory(dir / "out");
    std::vector<std::string> args = containers;
    args.push_back("out");
    const RunResult r = run_varnex(args, dir.path());
    status = r.status;
    std::vector<Written> out;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        // A progress line begins with the file's name, which ends at the first space. Without a
        // space, find gives npos and substr keeps the whole line.
        const std::string name = line.substr(0, line.find(' '));
        const fs::path file = dir / ("out/" + name);
        // Output that names no file in out is dropped here. The size is taken from the disk and
        // not from the line, so list is compared with what was really written.
        if (fs::exists(file)) out.push_back({name, static_cast<size_t>(fs::file_size(file))});
    }
    return out;
}

// Checks the two programs against each other on these containers.
void expect_agreement(const ScratchDir& dir, const std::vector<std::string>& containers, const std::string& what) {
    SCOPED_TRACE(what);
    int status = 0;
    // varnex runs first, and its files and exit status are the reference for both commands of the
    // tool below.
    const std::vector<Written> written = varnex_writes(dir, containers, status);

    std::vector<std::string> args = {"list", "--json"};
    args.insert(args.end(), containers.begin(), containers.end());
    const RunResult listed = run_tool(args, dir.path());
    args = {"test"};
    args.insert(args.end(), containers.begin(), containers.end());
    const RunResult tested = run_tool(args, dir.path());

    // With status 1 there is no listing to compare, so this branch checks the two exit statuses
    // and returns before the JSON is parsed.
    if (listed.status == 1) {  // unreadable at all: varnex writes nothing and fails
        EXPECT_EQ(status, 1);
        EXPECT_TRUE(written.empty());
        EXPECT_EQ(tested.status, 1);
        return;
    }
    // A failed ASSERT leaves only this function, so a caller's loop goes on with its next
    // container set.
    ASSERT_EQ(listed.status, 0) << listed.err;
    const json doc = json::parse(listed.out);
    // list goes on past damage but varnex stops at it, so only entries ahead of the first damaged
    // one are expected on disk. With damage at the fourth entry, three files must exist, in list's
    // order.
    std::vector<Written> before_damage;
    bool damaged = false;
    for (const json& e : doc["entries"]) {
        if (e["result"] == "damaged") {
            damaged = true;
            break;
        }
        before_damage.push_back({e["name"].get<std::string>(), e["written_size"].get<size_t>()});
    }
    // Without a palette varnex is expected to fail before it writes anything, while list still
    // gives its entries. Comparing the files with before_damage would then be wrong, so this case
    // has its own checks.
    const bool no_palette = doc["palette"].is_null();
    if (no_palette) {
        EXPECT_EQ(status, 1);
        EXPECT_TRUE(written.empty());
    } else {
        EXPECT_EQ(written, before_damage);
        // Holds both ways: varnex fails if an entry is damaged, and does not exit with 1 if none
        // is.
        EXPECT_EQ(status == 1, damaged);
    }
    // Checked with and without a palette: test must exit with the very status varnex gave.
    EXPECT_EQ(tested.status, status) << tested.out;
}

// The unnamed namespace blocks further down belong to the same namespace in this translation unit,
// so their tests can use this palette and expect_agreement too.
const Bytes& kPalette = sample_palette();

// The samples are written once and only read afterwards; each set names its containers and gives
// the label that marks a failure.
TEST(Tool, ValidContainersOfEveryModeAgree) {
    ScratchDir dir;
    write_samples(dir);
    for (const SampleSet& set : sample_sets()) expect_agreement(dir, set.containers, set.label);
}

// Every cut of the conversion archive and of the data file, a byte flipped
// at every eleventh place, and records pointing past the end.
TEST(Tool, DamagedContainersAgree) {
    // The whole containers are kept in memory, and each damaged copy is made from them, so damage
    // never adds up from one round to the next.
    ScratchDir dir;
    write_pair(dir);
    write_data(dir);
    const Bytes stage = read_file(dir / "STAGE.BGK");
    const Bytes data = read_file(dir / "MAIN.DAT");
    // Cuts begin at 2048, the size of the archive's directory, so the directory stays whole and
    // only entry data is lost. The step of 97 gives cuts at 2048, 2145, 2242 and so on.
    for (size_t cut = 2048; cut < stage.size(); cut += 97) {
        write_file(dir / "STAGE.BGK", Bytes(stage.begin(), stage.begin() + static_cast<long>(cut)));
        expect_agreement(dir, {"CG.AGK", "STAGE.BGK"}, "archive cut at " + std::to_string(cut));
    }
    // The step is 11 * 23 = 253 bytes, so the flipped bytes are at 2048, 2301, 2554 and so on,
    // again behind the directory.
    for (size_t at = 2048; at < stage.size(); at += 11 * 23) {
        Bytes flipped = stage;
        // XOR with 0xFF inverts all eight bits, so the byte is sure to change: 0x41 becomes 0xBE.
        flipped[at] ^= 0xFF;
        write_file(dir / "STAGE.BGK", flipped);
        expect_agreement(dir, {"CG.AGK", "STAGE.BGK"}, "archive byte flipped at " + std::to_string(at));
    }
    write_file(dir / "STAGE.BGK", stage);
    // These cuts begin at 0, so an empty data file is tried too. MAIN.IDX is left whole, and its
    // records come to point past the end of the shortened file.
    for (size_t cut = 0; cut < data.size(); cut += 53) {
        write_file(dir / "MAIN.DAT", Bytes(data.begin(), data.begin() + static_cast<long>(cut)));
        expect_agreement(dir, {"MAIN.DAT"}, "data file cut at " + std::to_string(cut));
    }
    ArchiveWriter far;
    far.add('Q', plain_data(10));
    // Record 0 is sound. Records 1 and 2 get offsets of 16,776,960 and 1,048,576 in a file that
    // holds ten bytes of entry data, one as a stored entry and one as type F.
    far.set_record(1, 0, 0xFFFF00, 'Q', 100);
    far.set_record(2, 0, 0x100000, 'F', 100);
    far.write(dir / "STAGE.BGK");
    expect_agreement(dir, {"CG.AGK", "STAGE.BGK"}, "offsets past the end");
}

TEST(Tool, ListLinesAndSummary) {
    ScratchDir dir;
    write_pair(dir);
    const RunResult r = run_tool({"list", "CG.AGK", "STAGE.BGK"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::istringstream lines(r.out);
    std::string heading, first, last;
    std::getline(lines, heading);
    std::getline(lines, first);
    // Keeps overwriting last, so that it ends as the summary line however many entries come before
    // it.
    for (std::string line; std::getline(lines, line);) last = line;
    EXPECT_EQ(heading, "record group kind    offset    stored  becomes     written  name");
    EXPECT_NE(first.find("B     F         2048"), std::string::npos) << first;
    EXPECT_NE(first.find("sg_image       640  BSTAF000.SGD"), std::string::npos) << first;
    // The 11 characters are exactly "7 entries, "; the byte totals that may follow are left out of
    // the check.
    EXPECT_EQ(last.substr(0, 11), "7 entries, ");
    EXPECT_NE(last.find(", 0 damaged"), std::string::npos);
}

TEST(Tool, JsonNamesItsFieldsAsDocumented) {
    ScratchDir dir;
    write_pair(dir);
    const RunResult r = run_tool({"list", "--json", "CG.AGK", "STAGE.BGK"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    const json doc = json::parse(r.out);
    EXPECT_EQ(doc["mode"], "pair");
    EXPECT_EQ(doc["containers"], json({"CG.AGK", "STAGE.BGK"}));
    EXPECT_EQ(doc["directory_bytes"], 2048);
    // The library reads a list of pairs that each begin with a string as an object, while the two
    // plain strings for containers above make an array.
    EXPECT_EQ(doc["palette"], json({{"record", 1}, {"name", "ACGP001"}}));
    const json& e = doc["entries"][1];
    // The document is parsed as ordered_json, which keeps the keys in the order they were written,
    // so this comparison pins their order as well as their names.
    const std::vector<std::string> keys = {"record", "group",  "kind",   "kind_byte",    "offset", "stored_size",
                                           "result", "name",   "name_hex", "written_size", "error"};
    std::vector<std::string> got;
    for (auto it = e.begin(); it != e.end(); ++it) got.push_back(it.key());
    EXPECT_EQ(got, keys);
    EXPECT_EQ(e["record"], 1);
    EXPECT_EQ(e["group"], "B");
    EXPECT_EQ(e["kind"], "F");
    // 70 is the ASCII code of 'F', the same kind as a number.
    EXPECT_EQ(e["kind_byte"], 70);
    EXPECT_EQ(e["result"], "expanded");
    EXPECT_EQ(e["name"], "BSTAF001");
    // The name's bytes in hex, two digits each: 42 is B, 53 is S, and the last 31 is the digit 1.
    EXPECT_EQ(e["name_hex"], "4253544146303031");
    EXPECT_EQ(e["written_size"], 600);
    EXPECT_TRUE(e["error"].is_null());
    const json& s = doc["summary"];
    EXPECT_EQ(s["entries"], 7);
    EXPECT_EQ(s["damaged"], 0);
}

// test goes on past a damaged entry and reports every one, with its reason.
TEST(Tool, TestReportsEveryDamagedEntry) {
    ScratchDir dir;
    write_pair(dir);
    // Replaces the STAGE.BGK of write_pair; its CG.AGK stays, so a palette is found and only the
    // entries can fail.
    ArchiveWriter conv;
    conv.add('Q', plain_data(10));
    conv.add('F', TypeFWriter().literal(1).reference(4, 3).finish());  // reaches before the output
    conv.add('Q', plain_data(10, 2));
    conv.set_record(3, 0, 0x100000, 'Q', 100);  // past the end
    conv.write(dir / "STAGE.BGK");
    const RunResult r = run_tool({"test", "CG.AGK", "STAGE.BGK"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("a reference reaches before the first output byte"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("the entry's data runs past the end of the container"), std::string::npos) << r.out;
    // Three entries were added as records 0 to 2, and record 3 was set by hand. Records 1 and 3
    // are the damaged ones, so the second is found only if test goes on after the first.
    EXPECT_NE(r.out.find("4 entries, "), std::string::npos);
    EXPECT_NE(r.out.find(", 2 damaged"), std::string::npos);
    EXPECT_EQ(r.out.find("BSTAQ000"), std::string::npos) << "only the damaged entries";
}

TEST(Tool, WithoutAPaletteListStillListsAndTestFails) {
    ScratchDir dir;
    write_pair(dir);
    // The new control archive holds an X entry and no P entry, so the pair is readable but has no
    // palette.
    ArchiveWriter control;
    control.add('X', plain_data(50));
    control.write(dir / "CG.AGK");
    const RunResult listed = run_tool({"list", "--json", "CG.AGK", "STAGE.BGK"}, dir.path());
    ASSERT_EQ(listed.status, 0) << listed.err;
    const json doc = json::parse(listed.out);
    EXPECT_TRUE(doc["palette"].is_null());
    EXPECT_EQ(doc["summary"]["entries"], 7);
    // An entry's kind is still recognised without a palette; only conversion needs one, which is
    // why test fails below.
    EXPECT_EQ(doc["entries"][4]["result"], "sprite_set");
    const RunResult tested = run_tool({"test", "CG.AGK", "STAGE.BGK"}, dir.path());
    EXPECT_EQ(tested.status, 1);
    EXPECT_NE(tested.out.find("no palette block"), std::string::npos);
}

TEST(Tool, CommandLineAndExitStatus) {
    ScratchDir dir;
    write_data(dir);
    // Status 2 stands for a command line that is refused, 1 for a run that fails on its
    // containers. Only MAIN.DAT and its index exist here, so the cases with status 2 that name
    // other files are refused for their words, before a missing file matters.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err_starts;
    } cases[] = {
        {{}, 2, "varnex-tool: "},
        {{"list"}, 2, "varnex-tool: "},
        {{"list", "MAIN.DAT", "MORE.DAT"}, 2, "varnex-tool: a data file takes no second container"},
        {{"list", "CG.AGK"}, 2, "varnex-tool: an archive pair needs the conversion archive too"},
        {{"list", "MAIN.TXT"}, 2, "varnex-tool: the first container is neither .xGK nor .DAT"},
        {{"frobnicate"}, 2, "varnex-tool: frobnicate is no command of varnex-tool"},
        {{"bogus", "MAIN.DAT"}, 2,
         "varnex-tool: bogus is no command of varnex-tool; the commands are list, test, unpack, status, pack, cat and help\n"},
        {{"list", "-o.DAT"}, 2,
         "varnex-tool: -o.DAT was taken as an option, which list does not have; name a container that begins "
         "with '-' as ./-o.DAT, or put -- before it\n"},
        {{"list", "--", "-o.DAT"}, 1, "varnex-tool: the index table cannot be read: -o.IDX: No such file"},
        {{"list", "--frob", "MAIN.DAT"}, 2, "varnex-tool: --frob was taken as an option, which list does not have"},
        {{"--frob"}, 2, "varnex-tool: --frob is no option of varnex-tool\n"},
        {{"list", "OTHER.DAT"}, 1, "varnex-tool: the index table cannot be read: OTHER.IDX: No such file"},
        {{"--version"}, 0, ""},
        {{"list", "MAIN.DAT"}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const RunResult r = run_tool(c.args, dir.path());
        EXPECT_EQ(r.status, c.status);
        // Only the beginning is compared, since system text may follow. An expected text that ends
        // in a newline pins the whole first line; an empty one checks nothing.
        EXPECT_EQ(r.err.substr(0, c.err_starts.size()), c.err_starts);
    }
    EXPECT_EQ(run_tool({"--version"}, dir.path()).out, "varnex-tool 3.0\n");
    const std::string help = run_tool({"--help"}, dir.path()).out;
    EXPECT_EQ(run_tool({"help"}, dir.path()).out, help);
    EXPECT_EQ(run_tool({"help", "--help"}, dir.path()).out, help);
    EXPECT_EQ(help.substr(0, help.find('\n')),
              "varnex-tool: lists and tests the containers that varnex converts, through the same readers, unpacks "
              "a game's containers into a work folder, packs edited files back into them, and gives the help of "
              "each command (help COMMAND).");
    // One page for each command, however it is asked for.
    for (const std::string command : {"list", "test", "unpack", "status", "cat"}) {
        // The page of pack is compared in the same way in ToolPack's CommandLine test.
        const RunResult a = run_tool({"help", command}, dir.path());
        const RunResult b = run_tool({command, "--help"}, dir.path());
        EXPECT_EQ(a.status, 0);
        EXPECT_EQ(b.status, 0);
        EXPECT_EQ(a.out, b.out);
        EXPECT_NE(a.out.find("Usage: varnex-tool " + command), std::string::npos) << a.out;
    }
}

// A container named in Shift-JIS, as these games' files are (ゲーム.DAT):
// the JSON shows the path as the locale reads it, and its bytes beside it
// where that reading loses them. It aborted once on the path's bytes.
TEST(Tool, ShiftJisContainerPathsInEveryLocale) {
    ScratchDir dir;
    write_data(dir);
    // In Shift-JIS the second byte of a character can be an ASCII one. The six bytes are 83 51, 81
    // 5B and 83 80; read as UTF-8, 51 and 5B are Q and [, and the other four are invalid, each
    // shown as U+FFFD.
    const std::string game = "\x83\x51\x81\x5B\x83\x80";
    fs::copy_file(dir / "MAIN.DAT", dir / (game + ".DAT"));
    // The index is looked for under the container's own name with the extension IDX, so both files
    // need the new name.
    fs::copy_file(dir / "MAIN.IDX", dir / (game + ".IDX"));
    struct Case {
        std::string locale;
        // hex is null where shown keeps the whole name, and otherwise holds the path's bytes,
        // extension included: 2e444154 is .DAT.
        json shown, hex;
    } cases[] = {
        {"LC_ALL=C", "ゲーム.DAT", nullptr},
        {"LC_ALL=C.UTF-8", "\uFFFDQ\uFFFD[\uFFFD\uFFFD.DAT", "8351815b83802e444154"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        const RunResult r = run_tool({"list", "--json", game + ".DAT"}, dir.path(), {c.locale});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const json doc = json::parse(r.out);
        // Parsing and dumping again must give the same text, which fixes the indent of one space,
        // the key order and the single newline at the end.
        EXPECT_EQ(r.out, doc.dump(1) + "\n");
        // json::array makes the one-element list explicit; braces round a single JSON value may be
        // taken as a copy of that value.
        EXPECT_EQ(doc["containers"], json::array({c.shown}));
        EXPECT_EQ(doc["containers_hex"], json::array({c.hex}));
        EXPECT_EQ(doc["summary"]["entries"], 4);
        EXPECT_EQ(run_tool({"test", game + ".DAT"}, dir.path(), {c.locale}).status, 0);
    }
}

// Names from data shown as text in a UTF-8 locale, and in the JSON always.
TEST(Tool, JapaneseNamesAreText) {
    ScratchDir dir;
    DataFileWriter data;
    data.add(sjis("タイトル"), "BIN", plain_data(10));
    data.add("COLORS", "PAL", kPalette);
    // 83 80 is one whole character, and the last 83 is a lead byte with nothing after it. It must
    // be replaced alone, without swallowing the dot that follows: a '?' in the text listing,
    // U+FFFD in the JSON.
    data.add("\x83\x80\x83", "BIN", plain_data(10));
    data.write(dir / "MAIN.DAT", dir / "MAIN.IDX");
    const RunResult text = run_tool({"list", "MAIN.DAT"}, dir.path(), {"LC_ALL=C.UTF-8"});
    EXPECT_NE(text.out.find("タイトル.BIN"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("ム?.BIN"), std::string::npos) << text.out;
    const json doc = json::parse(run_tool({"list", "--json", "MAIN.DAT"}, dir.path()).out);
    EXPECT_EQ(doc["entries"][0]["name"], "タイトル.BIN");
    EXPECT_EQ(doc["entries"][2]["name"], "ム\xEF\xBF\xBD.BIN");
    // The hex keeps the lone 83 that the name above has lost.
    EXPECT_EQ(doc["entries"][2]["name_hex"], "838083" "2e42494e");
}

}  // namespace
}  // namespace varnex::test

namespace varnex::test {
namespace {

// The translator's way: convert, edit, pack, convert again; the programs
// themselves, end to end.
TEST(ToolPack, EditedFilesComeBackThroughBothPrograms) {
    ScratchDir dir;
    write_pair(dir);
    fs::create_directory(dir / "files");
    fs::create_directory(dir / "rebuilt");
    ASSERT_EQ(run_varnex({"CG.AGK", "STAGE.BGK", "files"}, dir.path()).status, 0);
    // Kept in memory as the reference for both the unedited pack and the dry run.
    const Bytes base = read_file(dir / "STAGE.BGK");

    // Unedited: the base again, byte for byte.
    RunResult r = run_tool({"pack", "CG.AGK", "STAGE.BGK", "files", "-o", "rebuilt"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir / "rebuilt/STAGE.BGK"), base);

    // A stored file and a type F file edited: varnex gives them back.
    write_file(dir / "files/BSTAQ007", plain_data(180, 9));
    // 900 bytes where the converted file had 600, so the entry must be able to grow.
    write_file(dir / "files/BSTAF001", Bytes(900, 0x42));
    // Runs before the real pack, while rebuilt still holds the unedited archive; that makes an
    // unwanted write visible in the comparison below.
    r = run_tool({"pack", "CG.AGK", "STAGE.BGK", "files", "-o", "rebuilt", "--dry-run", "-v"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("2 changed"), std::string::npos) << r.out;
    EXPECT_EQ(read_file(dir / "rebuilt/STAGE.BGK"), base) << "a dry run writes nothing";
    r = run_tool({"pack", "CG.AGK", "STAGE.BGK", "files", "-o", "rebuilt"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    fs::create_directory(dir / "again");
    // copy_file throws if its target exists, so this also requires that pack has left no CG.AGK in
    // rebuilt.
    fs::copy_file(dir / "CG.AGK", dir / "rebuilt/CG.AGK");
    ASSERT_EQ(run_varnex({"rebuilt/CG.AGK", "rebuilt/STAGE.BGK", "again"}, dir.path()).status, 0);
    // Edited and untouched files alike must return with the same bytes, so an edit may not disturb
    // its neighbours.
    for (const auto& e : fs::directory_iterator(dir / "files"))
        EXPECT_EQ(read_file(dir / ("again/" + e.path().filename().string())), read_file(e.path().string()))
            << e.path().filename();
}

TEST(ToolPack, CommandLine) {
    ScratchDir dir;
    write_pair(dir);
    fs::create_directory(dir / "files");
    struct Case {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"pack", "CG.AGK", "STAGE.BGK", "files"}, 2},  // no -o
        {{"pack", "files", "-o", "out"}, 1},           // no work folder: no manifest in it
        {{"pack", "STAGE.BGK", "-o", "out"}, 2},       // no control archive, no directory
        {{"pack", "CG.AGK", "files", "-o", "out"}, 2},  // a pair needs both archives
        {{"pack", "CG.AGK", "STAGE.BGK", "files", "-o", "."}, 1},  // the originals' own directory
    };
    // The last case names all it needs and still fails with 1, since writing into the originals'
    // directory is refused when pack runs, not as a wrong command line.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const RunResult r = run_tool(c.args, dir.path());
        EXPECT_EQ(r.status, c.status);
        // The prefix is 13 characters long, with its space.
        EXPECT_EQ(r.err.substr(0, 13), "varnex-tool: ");
    }
    EXPECT_EQ(run_tool({"help", "pack"}, dir.path()).out, run_tool({"pack", "--help"}, dir.path()).out);
}

}  // namespace
}  // namespace varnex::test

namespace varnex::test {
namespace {

// The palette search of a data file walks the file's own records: the one
// at which it fails is listed once, as the first damaged entry, and varnex
// fails there.
TEST(Tool, PaletteSearchFailureIsListedOnce) {
    ScratchDir dir;
    DataFileWriter data;
    data.add_raw("BAD" + std::string(18, ' '), "BIN", 0, 99999);  // runs past the end
    // The palette stands behind the bad record, so a search in record order meets the failure
    // first.
    data.add("COLORS", "PAL", kPalette);
    data.write(dir / "MAIN.DAT", dir / "MAIN.IDX");
    const json doc = json::parse(run_tool({"list", "--json", "MAIN.DAT"}, dir.path()).out);
    // Two records were added, so a third entry would be the failure listed again. The ASSERT also
    // guards the index below.
    ASSERT_EQ(doc["entries"].size(), 2u);
    EXPECT_EQ(doc["entries"][0]["result"], "damaged");
    EXPECT_EQ(doc["summary"]["entries"], 2);
    EXPECT_EQ(doc["summary"]["damaged"], 1);
    // The damage is at the very first entry, so whether or not list reports a palette, varnex must
    // have written nothing and exited with 1.
    expect_agreement(dir, {"MAIN.DAT"}, "palette search fails at the first record");
}

}  // namespace
}  // namespace varnex::test
