// The work folder through the real binaries: unpack of several containers
// held against varnex's own output of each, the manifest held against the
// files, and status, pack and cat over what unpack made.
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <map>
#include <sstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/sha256.h"
#include "support/formats.h"
#include "support/scratch.h"

namespace varnex::test {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using Files = std::map<std::string, Bytes>;

// The files of one container's folder below WORK.
Files folder_of(const ScratchDir& dir, const std::string& work, const std::string& folder) {
    // Two results of this can be compared whole as maps, so a file too many, a file too few and a
    // differing byte all fail the same EXPECT_EQ.
    return files_below(dir / (work + "/" + folder));
}

const Bytes kPalette = palette_block(2);

// The kind letter is the only thing that varies; the frames and the plain data stay the same, so
// the E and N sprites in write_game differ by kind alone.
Bytes sprite(uint8_t kind) { return sprite_entry(kind, {frame(4, 2, 3), frame(2, 2, 9)}, plain_data(256, 4)); }

// A game's containers: an archive pair whose conversion archive has a
// damaged record between good ones, a shared-directory (GR) pair, and a
// data file; with japanese_name, the data file holds a name whose second
// byte looks like a letter too.
void write_game(const ScratchDir& dir, bool japanese_name = false) {
    // The order of the add calls fixes the record numbers, counted from 0, and the tests name
    // files by them. In STAGE.BGK F is 0, S is 1, the damaged Q is 2 and E is 3, hence
    // BSTAF000.SGD, "record 2: " and BSTAE003.KT2. Inserting a record earlier changes all of
    // these.
    ArchiveWriter control;
    control.add('X', plain_data(50));
    control.add('P', kPalette);
    control.write(dir / "CG.AGK");
    ArchiveWriter conv;
    conv.add('F', greedy_type_f(sg_image(40, 100, 640)));
    conv.add('S', sg_image(20, 10, 300));
    const int bad = conv.add('Q', plain_data(10));
    conv.set_record(bad, 0, 0xFFFF00, 'Q', 100);  // past the end of the archive
    conv.add('E', sprite('E'));
    conv.add('Q', plain_data(300000, 5));  // a base read and digested in several pieces
    conv.write(dir / "STAGE.BGK");

    // Both archives of this pair number their records in one directory: the palette in the control
    // archive takes 0, so the conversion archive's records are 1 and 2, seen in the tests as
    // BGRF001.SGD and BGRN002.
    SharedPairWriter shared;
    shared.add_control('P', kPalette);
    shared.add_conversion('F', greedy_type_f(sg_image(40, 100, 800)));
    shared.add_conversion('N', sprite('N'));
    shared.write(dir / "CTRL.AGK", dir / "GR.BGK");

    // Records 0 to 3, none of them damaged, so unpacking MAIN.DAT alone exits 0, which several
    // tests assert. The optional fifth record goes last and leaves the other numbers as they are.
    DataFileWriter data;
    data.add("TITLE", "SGN", sprite('N'));
    data.add("COLORS", "PAL", kPalette);
    data.add("BG", "SGD", sg_image(40, 100, 500));
    data.add("readme", "txt", bytes_of("hello"));
    if (japanese_name) data.add(sjis("テキスト"), "TXT", bytes_of("text"));  // a second byte 0x65, like "e"
    data.write(dir / "MAIN.DAT", dir / "MAIN.IDX");
}

// Each -c gives the control archive for the archive that follows it, so these words make three
// containers. MAIN.IDX isn't named: unpack finds it from MAIN.DAT. The tests index the manifest's
// containers in this order: 0 is STAGE.BGK, 1 is GR.BGK, 2 is MAIN.DAT.
const std::vector<std::string> kGame = {"-c", "CG.AGK", "STAGE.BGK", "-c", "CTRL.AGK", "GR.BGK", "MAIN.DAT"};

// Over a fresh work folder this exits 1 even when all goes well, because of the damaged record in
// STAGE.BGK. Callers that only need the folder therefore ignore the result instead of asserting 0.
RunResult unpack(const ScratchDir& dir, const std::string& work, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"unpack"};
    args.insert(args.end(), kGame.begin(), kGame.end());
    args.insert(args.end(), {"-o", work});
    args.insert(args.end(), extra.begin(), extra.end());
    return run_tool(args, dir.path());
}

// What varnex writes for the containers into a fresh directory.
Files varnex_output(const ScratchDir& dir, std::vector<std::string> containers, int& status) {
    // One folder serves every call and is emptied first, so files of an earlier container can't
    // slip into the next comparison. The files are returned as bytes in memory, and a result stays
    // valid after a later call wipes the folder.
    const std::string out = "varnex-out";
    fs::remove_all(dir / out);
    make_directory(dir / out);
    // varnex takes its output directory as the last word. The list was passed by value, so the
    // caller's own list doesn't grow.
    containers.push_back(out);
    status = run_varnex(containers, dir.path()).status;
    return files_below(dir / out);
}

std::string digest(const Bytes& b) { return sha256_hex(b); }

// Malformed JSON makes parse throw, which fails the calling test. The ordered json type keeps the
// keys as the file has them, so dump() shows a change of their order too.
json manifest_of(const ScratchDir& dir, const std::string& work) {
    const Bytes text = read_file(dir / (work + "/varnex-work.json"));
    return json::parse(std::string(text.begin(), text.end()));
}

// varnex's own output is the reference wherever varnex can read the whole container. For
// STAGE.BGK, where it can't, the reference is split between varnex and the tool's list command.
TEST(Unpack, FoldersHoldWhatVarnexWritesAndTheManifestPinsThem) {
    ScratchDir dir;
    write_game(dir);
    const RunResult r = unpack(dir, "work", {"-q"});
    // The damaged record is reported in English and the rest is written.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("varnex-tool: STAGE.BGK: record 2: "), std::string::npos) << r.err;
    // Exactly one line: -q silences the summary on standard output but not the report of the
    // damage.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;

    int status = 0;
    EXPECT_EQ(folder_of(dir, "work", "GR.BGK"), varnex_output(dir, {"CTRL.AGK", "GR.BGK"}, status));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(folder_of(dir, "work", "MAIN.DAT"), varnex_output(dir, {"MAIN.DAT"}, status));
    EXPECT_EQ(status, 0);
    // varnex stops at the damaged record; unpack writes those before it
    // as varnex does, and those after it as list names them.
    const Files stage = folder_of(dir, "work", "STAGE.BGK");
    const Files before = varnex_output(dir, {"CG.AGK", "STAGE.BGK"}, status);
    EXPECT_EQ(status, 1);
    // Two files, from records 0 and 1, since varnex gives up at record 2. The assertion keeps the
    // loop below from passing over an empty map.
    ASSERT_EQ(before.size(), 2u);
    for (const auto& [name, bytes] : before) EXPECT_EQ(stage.at(name), bytes) << name;
    const json listed = json::parse(run_tool({"list", "--json", "CG.AGK", "STAGE.BGK"}, dir.path()).out);
    // Entries without a name are skipped, which drops the damaged record and leaves four: records
    // 0, 1, 3 and 4. Only sizes can be compared here, as list gives no contents.
    std::map<std::string, size_t> named;
    for (const json& e : listed["entries"])
        if (!e["name"].is_null()) named[e["name"]] = e["written_size"];
    // Equal counts first: together with at(), which throws for an unknown name, this shows that
    // the folder and the list have the same names, not just that one contains the other.
    ASSERT_EQ(stage.size(), named.size());
    for (const auto& [name, bytes] : stage) EXPECT_EQ(bytes.size(), named.at(name)) << name;

    const json m = manifest_of(dir, "work");
    EXPECT_EQ(m["format"], "varnex-work 1");
    ASSERT_EQ(m["containers"].size(), 3u);
    // Containers stand in command line order, each under the name of its conversion archive or
    // data file. The base files follow the same index, control archive before conversion archive
    // and data file before index table.
    const std::vector<std::pair<std::string, std::string>> order = {
        {"STAGE.BGK", "pair"}, {"GR.BGK", "gr"}, {"MAIN.DAT", "data"}};
    const std::vector<std::vector<std::string>> bases = {
        {"CG.AGK", "STAGE.BGK"}, {"CTRL.AGK", "GR.BGK"}, {"MAIN.DAT", "MAIN.IDX"}};
    for (size_t i = 0; i < order.size(); ++i) {
        const json& c = m["containers"][i];
        SCOPED_TRACE(order[i].first);
        EXPECT_EQ(c["folder"], order[i].first);
        EXPECT_EQ(c["mode"], order[i].second);
        EXPECT_TRUE(c["included"].is_null());
        ASSERT_EQ(c["base"].size(), 2u);
        for (size_t k = 0; k < 2; ++k) {
            const json& b = c["base"][k];
            const Bytes bytes = read_file(dir / bases[i][k]);
            EXPECT_EQ(b["name"], bases[i][k]);
            // unpack was given relative names, yet the manifest holds the resolved absolute path,
            // so pack and status can find the base from another current directory.
            EXPECT_EQ(b["path"], fs::canonical(dir / bases[i][k]).string());
            EXPECT_EQ(b["size"], bytes.size());
            EXPECT_EQ(b["sha256"], digest(bytes));
        }
        // Each entry's file is the one written, by size and digest; the
        // damaged one has its reason and no file.
        const Files folder = folder_of(dir, "work", order[i].first);
        // Counts the entries that have a file, for the comparison after the loop. No name occurs
        // twice in these containers, so an equal count means that no file in the folder lacks an
        // entry.
        size_t with_files = 0;
        for (const json& e : c["entries"]) {
            if (e["result"] == "damaged") {
                EXPECT_TRUE(e["sha256"].is_null());
                EXPECT_TRUE(e["name"].is_null());
                EXPECT_FALSE(e["error"].get<std::string>().empty());
                continue;
            }
            // The name's bytes: "name" is its UTF-8 reading.
            std::string name;
            const std::string hex = e["name_hex"];
            // Two hex digits make one byte: "4247" gives 0x42 and 0x47, "BG". Going through the
            // bytes keeps the lookup independent of how the name reads as UTF-8.
            for (size_t i = 0; i < hex.size(); i += 2) name += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
            const Bytes& file = folder.at(name);
            EXPECT_EQ(e["size"], file.size());
            EXPECT_EQ(e["sha256"], digest(file));
            EXPECT_TRUE(e["error"].is_null());
            ++with_files;
        }
        EXPECT_EQ(with_files, folder.size());
    }
}

// Runs the same command with one job and with eight, and requires equal messages, files and
// manifests, so the order in which jobs finish must not show in any of them.
TEST(Unpack, SameFilesAndManifestForAnyNumberOfJobs) {
    ScratchDir dir;
    write_game(dir, true);
    // More containers than jobs, so that the jobs take turns.
    const std::vector<std::string> more = {"-c", "CG.AGK", "CG.AGK", "CTRL.AGK"};
    std::vector<std::string> args = {"unpack"};
    args.insert(args.end(), kGame.begin(), kGame.end());
    args.insert(args.end(), more.begin(), more.end());
    // In both text modes: names become files through the character set's
    // conversions in UTF-8 mode.
    for (const char* locale : {"LC_ALL=C", "LC_ALL=C.UTF-8"}) {
        // The text after "LC_ALL=", which is 7 characters long, names the work folders: "LC_ALL=C"
        // gives C1 and C8, "LC_ALL=C.UTF-8" gives C.UTF-81 and C.UTF-88. Each of the four runs so
        // gets a folder without a manifest, which unpack insists on.
        SCOPED_TRACE(locale);
        std::vector<RunResult> runs;
        for (const char* jobs : {"1", "8"}) {
            std::vector<std::string> a = args;
            a.insert(a.end(), {"-o", std::string(locale + 7) + jobs, "-j", jobs});
            runs.push_back(run_tool(a, dir.path(), {locale}));
        }
        // The same names again, used to cut the standard output at the last mention of the work
        // folder. All that precedes it, the lines of the containers, must match to the byte.
        const std::string one = std::string(locale + 7) + "1";
        const std::string eight = std::string(locale + 7) + "8";
        EXPECT_EQ(runs[0].status, 1);
        EXPECT_EQ(runs[1].status, runs[0].status);
        EXPECT_EQ(runs[1].err, runs[0].err);
        // The summary lines differ only in the work folder's name.
        EXPECT_EQ(runs[1].out.substr(0, runs[1].out.rfind(eight)), runs[0].out.substr(0, runs[0].out.rfind(one)));
        EXPECT_EQ(files_below(dir / eight), files_below(dir / one));
        // The two runs wrote to different folders, so this equality also requires that the
        // manifest holds neither the work folder's name nor the number of jobs.
        EXPECT_EQ(manifest_of(dir, eight).dump(), manifest_of(dir, one).dump());
    }
}

// Status 2 is for a command line that makes no sense, 1 for a sensible one that fails when carried
// out.
TEST(Unpack, UsageErrorsAndARefusedWorkFolderChangeNothing) {
    ScratchDir dir;
    write_game(dir);
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    // The second case shows that a -c after the archive doesn't count for it. In the third,
    // sub/main.dat doesn't exist: the clash is found from the names alone, ignoring case, because
    // both containers would need the same folder.
    const std::vector<Case> cases = {
        {{"unpack", "STAGE.BGK", "-o", "w"}, 2, "the archive STAGE.BGK has no control archive"},
        {{"unpack", "STAGE.BGK", "-c", "CG.AGK", "-o", "w"}, 2, "the archive STAGE.BGK has no control archive"},
        {{"unpack", "MAIN.DAT", "sub/main.dat", "-o", "w"}, 2, "have one file name"},
        {{"unpack", "MAIN.TXT", "-o", "w"}, 2, "is neither"},
        {{"unpack", "MAIN.DAT", "-o", "no/such/w"}, 1, "it cannot be made"},
    };
    for (const Case& c : cases) {
        const RunResult r = run_tool(c.args, dir.path());
        EXPECT_EQ(r.status, c.status) << c.args[1] << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir / "w"));
    }
    // Relies on the cases above having left no w. The second unpack then names MAIN.DAT again and
    // two further containers, and must add none of them beside the first one's files.
    ASSERT_EQ(run_tool({"unpack", "MAIN.DAT", "-o", "w"}, dir.path()).status, 0);
    const Files before = files_below(dir / "w");
    const RunResult again = unpack(dir, "w");
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("holds a manifest"), std::string::npos) << again.err;
    EXPECT_EQ(files_below(dir / "w"), before);
}

// The patterns ignore case, "*.sgd" taking BG.SGD and "README.?XT" taking readme.txt, and several
// --include options add up.
TEST(Unpack, IncludeTakesTheMatchingNamesAndRecordsTheRest) {
    ScratchDir dir;
    write_game(dir);
    const RunResult r = run_tool({"unpack", "MAIN.DAT", "-o", "w", "--include", "*.sgd", "--include", "README.?XT"},
                                 dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    int status = 0;
    // varnex is run without a filter, so its full output is cut down here to the two names the
    // patterns should take.
    Files all = varnex_output(dir, {"MAIN.DAT"}, status);
    std::erase_if(all, [](const auto& f) { return f.first != "BG.SGD" && f.first != "readme.txt"; });
    EXPECT_EQ(folder_of(dir, "w", "MAIN.DAT"), all);
    const json c = manifest_of(dir, "w")["containers"][0];
    EXPECT_EQ(c["included"], json::parse(R"(["*.sgd", "README.?XT"])"));
    int left_out = 0;
    for (const json& e : c["entries"])
        if (e["left_out"]) {
            ++left_out;
            EXPECT_TRUE(e["sha256"].is_null());
            EXPECT_FALSE(e["error"].is_null());
        }
    // Four records less the two taken leaves TITLE and COLORS. They stay in the manifest with a
    // reason in "error" but no digest, which tells them from files that were written.
    EXPECT_EQ(left_out, 2);

    // pack keeps the records left out as the base has them.
    write_file(dir / "w/MAIN.DAT/readme.txt", bytes_of("edited"));
    const RunResult packed = run_tool({"pack", "w", "-o", "out"}, dir.path());
    ASSERT_EQ(packed.status, 0) << packed.err;
    // The reference is everything the base holds, with the one edit put in. A pack that dropped
    // the records left out would lack TITLE and COLORS here.
    Files expected = varnex_output(dir, {"MAIN.DAT"}, status);
    expected["readme.txt"] = bytes_of("edited");
    EXPECT_EQ(varnex_output(dir, {"out/MAIN.DAT"}, status), expected);
}

// Records 1 and 2 land in one file, and the later one wins, as with varnex.
TEST(Unpack, ANameThatDiffersOnlyInCaseReplacesTheEarlierFileAndSaysSo) {
    ScratchDir dir;
    DataFileWriter data;
    data.add("COLORS", "PAL", kPalette);
    data.add("NOTE", "TXT", bytes_of("first"));
    data.add("note", "txt", bytes_of("second"));
    data.write(dir / "MAIN.DAT", dir / "MAIN.IDX");
    ASSERT_EQ(run_tool({"unpack", "MAIN.DAT", "-o", "w"}, dir.path()).status, 0);
    int status = 0;
    EXPECT_EQ(folder_of(dir, "w", "MAIN.DAT"), varnex_output(dir, {"MAIN.DAT"}, status));
    const json entries = manifest_of(dir, "w")["containers"][0]["entries"];
    // The value is the number of the winning record: entry 1, NOTE, points to 2, note. The winner
    // itself has null.
    EXPECT_EQ(entries[1]["replaced_by"], 2);
    EXPECT_TRUE(entries[2]["replaced_by"].is_null());
    // The shared file now holds "second", not the bytes of record 1. Thanks to the mark, status
    // reports record 1 neither as changed nor as missing.
    EXPECT_EQ(run_tool({"status", "w"}, dir.path()).out, "MAIN.DAT: unchanged\n");
}


// The lines of a text, sorted, for output whose order is not the point.
std::vector<std::string> lines_of(const std::string& text) {
    // The lines keep the order of the text, and the Status test picks them by position. A newline
    // at the end adds no empty line: "a\nb\n" gives two.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(Status, NothingAfterUnpackThenExactlyTheEdits) {
    ScratchDir dir;
    write_game(dir);
    unpack(dir, "work");
    RunResult r = run_tool({"status", "work"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    // The damaged record of STAGE.BGK never had a file, so it doesn't count as missing.
    EXPECT_EQ(r.out, "STAGE.BGK: unchanged\nGR.BGK: unchanged\nMAIN.DAT: unchanged\n");
    EXPECT_EQ(r.err, "");

    // One edit of each sort: changed, added, missing and ignored. STAGE.BGK is left alone to show
    // that it still gets its single line beside the edited ones.
    Bytes readme = bytes_of("hello, edited");
    write_file(dir / "work/MAIN.DAT/readme.txt", readme);
    write_file(dir / "work/MAIN.DAT/NEW.TXT", bytes_of("new"));
    fs::remove(dir / "work/GR.BGK/BGRN002");
    write_file(dir / "work/GR.BGK/notes.txt", bytes_of("mine"));
    r = run_tool({"status", "work"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = lines_of(r.out);
    // Seven lines: one for STAGE.BGK, and for each of the other two containers two files and a
    // line of counts. The assertion also guards the indexing below.
    ASSERT_EQ(lines.size(), 7u) << r.out;
    EXPECT_EQ(lines[0], "STAGE.BGK: unchanged");
    // Removing a file doesn't delete its record: status announces that pack will take it from the
    // base.
    EXPECT_EQ(lines[1], "missing GR.BGK/BGRN002: pack keeps the base's record");
    EXPECT_EQ(lines[2].rfind("ignored GR.BGK/notes.txt: ", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3], "GR.BGK: 0 changed, 0 added, 1 missing, 1 ignored, 0 refused");
    // In the order of the records: a new one comes after the last.
    EXPECT_EQ(lines[4], "changed MAIN.DAT/readme.txt");
    EXPECT_EQ(lines[5], "added MAIN.DAT/NEW.TXT");
    EXPECT_EQ(lines[6], "MAIN.DAT: 1 changed, 1 added, 0 missing, 0 ignored, 0 refused");

    const RunResult j = run_tool({"status", "--json", "work"}, dir.path());
    ASSERT_EQ(j.status, 0) << j.err;
    const json doc = json::parse(j.out);
    ASSERT_EQ(doc["containers"].size(), 3u);
    EXPECT_EQ(doc["containers"][0]["state"], "unchanged");
    EXPECT_EQ(doc["containers"][2]["state"], "changed");
    EXPECT_EQ(doc["containers"][2]["counts"]["added"], 1);
    EXPECT_EQ(doc["containers"][2]["files"][0]["name"], "readme.txt");
    EXPECT_EQ(doc["containers"][2]["files"][0]["state"], "changed");

    // A folder that is no work folder, and a usage error.
    EXPECT_EQ(run_tool({"status", "work/MAIN.DAT"}, dir.path()).status, 1);
    EXPECT_EQ(run_tool({"status"}, dir.path()).status, 2);
}

// The check is a round trip: edit the folders, pack them, let varnex convert the new containers,
// and expect the edited folders back.
TEST(PackWork, RebuildsTheEditedContainersThatVarnexConvertsBackToTheFolders) {
    ScratchDir dir;
    write_game(dir);
    unpack(dir, "work");
    // Unedited: nothing to write, and OUTDIR is not even made.
    RunResult r = run_tool({"pack", "work", "-o", "out"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("nothing changed: nothing written"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(dir / "out"));

    write_file(dir / "work/MAIN.DAT/readme.txt", bytes_of("hello, edited and longer"));
    write_file(dir / "work/MAIN.DAT/NEW.TXT", bytes_of("a new entry"));
    // Same dimensions with other contents. The record was stored compressed, while the folder
    // holds the converted .SGD, so pack has to turn the image back into a form varnex reads.
    write_file(dir / "work/GR.BGK/BGRF001.SGD", sg_image(40, 100, 800, 0x5A));
    r = run_tool({"pack", "work", "-o", "out", "-v"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("STAGE.BGK: unchanged, not written"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("MAIN.DAT: added NEW.TXT"), std::string::npos) << r.out;
    // The GR pair's directory is in its control archive: both are written.
    std::vector<std::string> written;
    for (const auto& e : fs::directory_iterator(dir / "out")) written.push_back(e.path().filename().string());
    // A directory iterator promises no order, so the names are sorted before they are compared
    // with the sorted list.
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"CTRL.AGK", "GR.BGK", "MAIN.DAT", "MAIN.IDX"}));

    int status = 0;
    // NEW.TXT and the longer readme.txt are in the folder too, so this covers the added and the
    // changed record along with the untouched ones.
    EXPECT_EQ(varnex_output(dir, {"out/MAIN.DAT"}, status), folder_of(dir, "work", "MAIN.DAT"));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(varnex_output(dir, {"out/CTRL.AGK", "out/GR.BGK"}, status), folder_of(dir, "work", "GR.BGK"));
    EXPECT_EQ(status, 0);
    // The originals are as they were.
    EXPECT_EQ(sha256_hex(read_file(dir / "MAIN.DAT")),
              manifest_of(dir, "work")["containers"][2]["base"][0]["sha256"].get<std::string>());
}

// The copies in elsewhere are made before the originals are spoiled and remain a true base. The
// later --base runs depend on that.
TEST(PackWork, ABaseThatChangedOrAnOutputInTheWrongPlaceIsRefusedWithNothingWritten) {
    ScratchDir dir;
    write_game(dir);
    unpack(dir, "work");
    write_file(dir / "work/MAIN.DAT/readme.txt", bytes_of("edited"));
    make_directory(dir / "elsewhere");
    for (const char* f : {"CG.AGK", "STAGE.BGK", "CTRL.AGK", "GR.BGK", "MAIN.DAT", "MAIN.IDX"})
        fs::copy_file(dir / f, dir / (std::string("elsewhere/") + f));

    Bytes stage = read_file(dir / "STAGE.BGK");
    // Flipping one bit keeps the size, so only the digest can tell. STAGE.BGK has no edits, yet
    // pack still refuses because of it: the base of an unedited container is checked as well.
    stage[100] ^= 1;
    write_file(dir / "STAGE.BGK", stage);
    RunResult r = run_tool({"pack", "work", "-o", "out"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(fs::canonical(dir / "STAGE.BGK").string() + ": the base file's SHA-256 is not the manifest's"),
              std::string::npos)
        << r.err;
    fs::remove(dir / "CTRL.AGK");
    r = run_tool({"pack", "work", "-o", "out"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("CTRL.AGK: the base file cannot be read: No such file or directory"), std::string::npos) << r.err;
    // Now the size differs too, and it is the size that gets reported. status still exits 0 and
    // gives the problem on standard output, where pack fails.
    stage.push_back(0);
    write_file(dir / "STAGE.BGK", stage);
    r = run_tool({"status", "work"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("STAGE.BGK: the base file has " + std::to_string(stage.size()) + " bytes, the manifest says"),
              std::string::npos)
        << r.out;
    EXPECT_FALSE(fs::exists(dir / "out"));

    // The output directory inside the work folder, or where the base is.
    for (const char* out : {"work/out", "work", "elsewhere"}) {
        // With --base elsewhere the base files are in order, so the place of the output is the
        // reason left for refusing.
        r = run_tool({"pack", "work", "-o", out, "--base", "elsewhere"}, dir.path());
        EXPECT_EQ(r.status, 1) << out;
        EXPECT_FALSE(fs::exists(dir / "work/out"));
    }
    // --base finds the base by name where it is now.
    r = run_tool({"pack", "work", "-o", "out", "--base", "elsewhere"}, dir.path());
    // Succeeds although the originals at the manifest's paths are altered or gone, so with --base
    // those paths aren't needed.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir / "out/MAIN.DAT"));
}

// Every file varnex writes for the two undamaged containers is asked for by name, and standard
// output must be that file to the byte, with nothing added.
TEST(Cat, WritesWhatVarnexWritesOrTheStoredBytes) {
    ScratchDir dir;
    write_game(dir);
    const std::vector<std::vector<std::string>> containers = {{"CTRL.AGK", "GR.BGK"}, {"MAIN.DAT"}};
    for (const std::vector<std::string>& words : containers) {
        int status = 0;
        for (const auto& [name, bytes] : varnex_output(dir, words, status)) {
            std::vector<std::string> args = {"cat"};
            args.insert(args.end(), words.begin(), words.end());
            args.push_back(name);
            const RunResult r = run_tool(args, dir.path());
            EXPECT_EQ(r.status, 0) << name << r.err;
            EXPECT_EQ(r.out, std::string(bytes.begin(), bytes.end())) << name;
        }
    }
    // Past the damaged record, in another case of the name's letters.
    unpack(dir, "work");
    // varnex stops at record 2 and never writes record 3, so the file unpack made serves as the
    // reference.
    const Bytes sprite_file = read_file(dir / "work/STAGE.BGK/BSTAE003.KT2");
    RunResult r = run_tool({"cat", "CG.AGK", "STAGE.BGK", "bstae003.kt2"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, std::string(sprite_file.begin(), sprite_file.end()));
    // The stored bytes: a compressed record's stream, a stored record's data.
    r = run_tool({"cat", "--raw", "CG.AGK", "STAGE.BGK", "BSTAF000.SGD"}, dir.path());
    // Must stay the same expression as for record 0 in write_game, since it rebuilds the stored
    // stream for comparison.
    const Bytes stream = greedy_type_f(sg_image(40, 100, 640));
    EXPECT_EQ(r.out, std::string(stream.begin(), stream.end()));
    r = run_tool({"cat", "--raw", "MAIN.DAT", "readme.txt"}, dir.path());
    EXPECT_EQ(r.out, "hello");

    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    // BSTAQ002 is what record 2 would be called if it were whole. Being damaged it has no name, so
    // the message mentions the nameless entry instead of only saying that nothing was found.
    const std::vector<Case> cases = {
        {{"cat", "MAIN.DAT", "NONE.TXT"}, 1, "MAIN.DAT: no entry is written as NONE.TXT\n"},
        {{"cat", "CG.AGK", "STAGE.BGK", "BSTAQ002"}, 1, "1 damaged entry has no name"},
        {{"cat", "MAIN.DAT"}, 2, "cat needs the containers and the entry's name"},
        {{"cat", "STAGE.BGK", "X"}, 2, "an archive pair needs the conversion archive too"},
        {{"cat", "NONE.DAT", "X"}, 1, "the index table cannot be read"},
    };
    for (const Case& c : cases) {
        r = run_tool(c.args, dir.path());
        EXPECT_EQ(r.status, c.status) << c.args.back();
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        // Nothing may reach standard output on failure, or a redirected cat would leave stray
        // bytes in the user's file.
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
}  // namespace varnex::test
