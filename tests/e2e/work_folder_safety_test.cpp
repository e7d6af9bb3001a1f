// The work folder tried as a hostile user would, through the real programs:
// another program working in the same folder at the same moment, at an
// exact system call of the one under test, a manifest edited by hand, and
// folders that are links or no directories at all.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>

#include "support/formats.h"
#include "support/scratch.h"

namespace varnex::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

void write_data_file(const ScratchDir& dir) {
    fs::create_directories(dir / "base");
    DataFileWriter data;
    data.add("PAL", "BIN", palette_block(2));
    data.add("README", "TXT", bytes_of("the castle gate"));
    data.write(dir / "base/MAIN.DAT", dir / "base/MAIN.IDX");
}

// The data file unpacked into work/, its README.TXT edited there.
void unpack_and_edit(const ScratchDir& dir) {
    write_data_file(dir);
    ASSERT_EQ(run_tool({"unpack", "base/MAIN.DAT", "-o", "work"}, dir.path()).status, 0);
    write_file(dir / "work/MAIN.DAT/README.TXT", bytes_of("edited"));
}

std::vector<std::string> acting_at(const std::string& at) {
    return {"LD_PRELOAD=" VARNEX_ACT_AT_LIBRARY, "ASAN_OPTIONS=verify_asan_link_order=0", "VARNEX_ACT_AT=" + at};
}

// Fault: two unpacks into one work folder at once each found no manifest
// at the start; the one that ended last replaced the other's manifest, and
// both exited 0, so the first one's folders were pinned by nothing. Here
// the other unpack's manifest appears just before this one's is flushed
// (the only file unpack syncs).
TEST(WorkFolderSafety, UnpackNeverReplacesAManifestWrittenMeanwhile) {
    ScratchDir dir;
    write_data_file(dir);
    const RunResult r = run_tool({"unpack", "base/MAIN.DAT", "-o", "work"}, dir.path(),
                                 acting_at("fsync:1:plant=" + dir / "work/varnex-work.json"));
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(read_file(dir / "work/varnex-work.json"), bytes_of("planted\n"));
    EXPECT_THAT(r.err, HasSubstr("work/varnex-work.json: another unpack wrote a manifest here while this one ran"));
    EXPECT_THAT(r.out, Not(HasSubstr("containers unpacked")));
    for (const auto& e : fs::directory_iterator(dir / "work"))
        EXPECT_NE(e.path().filename().string().rfind(".varnex-", 0), 0u) << e.path();
}

// Fault: two packs into one directory at once could mix their outputs: a
// pack that gave its first name between another's two (MAIN.DAT, then
// MAIN.IDX) left a data file of one run beside the index of the other.
// While a pack names its outputs, the directory is locked against every
// other run that names files there; flock -n meets that lock.
TEST(WorkFolderSafety, APackNamingItsOutputsHoldsTheDirectoryAgainstAnother) {
    ScratchDir dir;
    write_data_file(dir);
    fs::create_directories(dir / "main");
    ASSERT_EQ(run_varnex({"base/MAIN.DAT", "main"}, dir.path()).status, 0);
    write_file(dir / "main/README.TXT", bytes_of("edited"));
    fs::create_directories(dir / "out");
    const std::string probe = "flock -n -E 3 '" + dir / "out" + "' true; echo $? > '" + dir / "probe" + "'";
    const RunResult r = run_tool({"pack", "base/MAIN.DAT", "main", "-o", "out"}, dir.path(),
                                 acting_at("linkat:2:run=" + probe));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir / "probe"), bytes_of("3\n"));
}

// Fault: a container's folder that is a link to a directory elsewhere
// (moved to a roomier disk, say) was not seen as part of WORK: pack -o that
// directory wrote MAIN.DAT and MAIN.IDX among the files, and the next pack
// took them for new records.
TEST(WorkFolderSafety, PackRefusesAContainersFolderReachedThroughALink) {
    ScratchDir dir;
    unpack_and_edit(dir);
    if (HasFatalFailure()) return;
    fs::rename(dir / "work/MAIN.DAT", dir / "moved");
    fs::create_directory_symlink("../moved", dir / "work/MAIN.DAT");
    for (const char* out : {"moved", "work/MAIN.DAT", "moved/sub"}) {
        SCOPED_TRACE(out);
        const RunResult r = run_tool({"pack", "work", "-o", out}, dir.path());
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_THAT(r.err, HasSubstr("the folder of MAIN.DAT or lies inside it"));
    }
    EXPECT_FALSE(fs::exists(dir / "moved/MAIN.IDX"));
    EXPECT_FALSE(fs::exists(dir / "moved/sub"));
    ASSERT_EQ(run_tool({"pack", "work", "-o", "out"}, dir.path()).status, 0);
    EXPECT_TRUE(fs::exists(dir / "out/MAIN.IDX"));
}

// Fault: a work folder named by a regular file got "it holds a manifest
// already", an output directory that is a file "its parent directory
// cannot be found", and a manifest that is a FIFO "Illegal seek": each now
// says what it is.
TEST(WorkFolderSafety, AFileWhereAFolderBelongsIsNamedForWhatItIs) {
    ScratchDir dir;
    unpack_and_edit(dir);
    if (HasFatalFailure()) return;
    write_file(dir / "afile", bytes_of("a file"));
    fs::create_directory(dir / "fifo");
    ASSERT_EQ(::mkfifo((dir / "fifo/varnex-work.json").c_str(), 0644), 0);
    const struct {
        std::vector<std::string> args;
        std::string said;
    } cases[] = {
        {{"unpack", "base/MAIN.DAT", "-o", "afile"}, "varnex-tool: afile: it is no directory: Not a directory\n"},
        {{"pack", "work", "-o", "afile"}, "varnex-tool: afile: Not a directory\n"},
        {{"status", "fifo"}, "varnex-tool: fifo/varnex-work.json: it is no regular file (a FIFO, a socket or a device)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const RunResult r = run_tool(c.args, dir.path());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.said);
    }
    EXPECT_EQ(read_file(dir / "afile"), bytes_of("a file"));
}

// Fault: unpack -o . in the game's own folder met the container under its
// folder's name and told the user to remove it ("left by an unpack that
// did not finish? remove it"): the advice would delete the game's data.
TEST(WorkFolderSafety, AContainerWhereItsFolderWouldGoIsNeverCalledALeftover) {
    ScratchDir dir;
    write_data_file(dir);
    const Bytes container = read_file(dir / "base/MAIN.DAT");
    const RunResult r = run_tool({"unpack", "MAIN.DAT", "-o", "."}, dir / "base");
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, Not(HasSubstr("remove it")));
    EXPECT_THAT(r.err, HasSubstr("MAIN.DAT: its folder ./MAIN.DAT is taken by a file of that name (the container "
                                 "itself, when the work folder is the containers' own): give -o another folder"));
    EXPECT_EQ(read_file(dir / "base/MAIN.DAT"), container);
    EXPECT_FALSE(fs::exists(dir / "base/varnex-work.json"));
}

// Fault: one refused file hid every other edit of its container from
// status ("0 changed ... 1 refused" beside an edited README.TXT).
TEST(WorkFolderSafety, StatusListsTheEditsBesideARefusal) {
    ScratchDir dir;
    unpack_and_edit(dir);
    if (HasFatalFailure()) return;
    write_file(dir / "work/MAIN.DAT/PAL.BIN", {});
    write_file(dir / "work/MAIN.DAT/NEW.TXT", bytes_of("new"));
    const RunResult r = run_tool({"status", "work"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("changed MAIN.DAT/README.TXT\n"));
    EXPECT_THAT(r.out, HasSubstr("added MAIN.DAT/NEW.TXT\n"));
    EXPECT_THAT(r.out, HasSubstr("refused MAIN.DAT/PAL.BIN: the file is empty"));
    EXPECT_THAT(r.out, HasSubstr("MAIN.DAT: 1 changed, 1 added, 0 missing, 0 ignored, 1 refused\n"));
    EXPECT_NE(run_tool({"pack", "work", "-o", "out"}, dir.path()).status, 0);
    EXPECT_FALSE(fs::exists(dir / "out"));
}

// Fault: --base DIR found the base files by their exact names only, where
// every other path is found whatever the case of its letters: a game
// copied to another disk as main.dat and main.idx was "not the one unpack
// read".
TEST(WorkFolderSafety, BaseDirFindsTheBaseFilesWhateverTheirCase) {
    ScratchDir dir;
    unpack_and_edit(dir);
    if (HasFatalFailure()) return;
    fs::create_directories(dir / "moved");
    fs::rename(dir / "base/MAIN.DAT", dir / "moved/main.dat");
    fs::rename(dir / "base/MAIN.IDX", dir / "moved/Main.Idx");
    const RunResult status = run_tool({"status", "work", "--base", "moved"}, dir.path());
    EXPECT_EQ(status.out, "changed MAIN.DAT/README.TXT\nMAIN.DAT: 1 changed, 0 added, 0 missing, 0 ignored, 0 refused\n");
    const RunResult r = run_tool({"pack", "work", "-o", "out", "--base", "moved"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir / "out/MAIN.DAT"));
    EXPECT_TRUE(fs::exists(dir / "out/MAIN.IDX"));
}

// Fault: an empty -o (a script's unset variable) is the current directory,
// but the messages named the outputs at the root: "/MAIN.DAT: Is a
// directory", "written to ,".
TEST(WorkFolderSafety, AnEmptyOutputDirectoryIsShownAsTheCurrentOne) {
    ScratchDir dir;
    unpack_and_edit(dir);
    if (HasFatalFailure()) return;
    fs::create_directories(dir / "here/MAIN.DAT");
    const RunResult taken = run_tool({"pack", "../work", "-o", ""}, dir / "here");
    EXPECT_EQ(taken.status, 1);
    EXPECT_THAT(taken.err, HasSubstr("varnex-tool: ./MAIN.DAT: "));
    fs::remove(dir / "here/MAIN.DAT");
    const RunResult written = run_tool({"pack", "../work", "-o", ""}, dir / "here");
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_THAT(written.out, HasSubstr("2 files written to ., "));
    EXPECT_TRUE(fs::exists(dir / "here/MAIN.IDX"));
}

// Fault: in bytes mode the folder and the base files' names were cut at a
// Shift-JIS character's second byte 0x5C, as if it were a separator: 表.DAT
// (95 5C) became the hidden folder ".DAT", and pack wrote .DAT and .IDX.
TEST(WorkFolderSafety, ADoubleByteNameWithABackslashByteStaysWhole) {
    ScratchDir dir;
    const std::string table = "\x95\x5C";  // 表
    fs::create_directories(dir / "base");
    DataFileWriter data;
    data.add("PAL", "BIN", palette_block(2));
    data.add("README", "TXT", bytes_of("the castle gate"));
    data.write(dir / ("base/" + table + ".DAT"), dir / ("base/" + table + ".IDX"));
    ASSERT_EQ(run_tool({"unpack", "base/" + table + ".DAT", "-o", "work"}, dir.path()).status, 0);
    ASSERT_TRUE(fs::is_directory(dir / ("work/" + table + ".DAT")));
    EXPECT_FALSE(fs::exists(dir / "work/.DAT"));
    write_file(dir / ("work/" + table + ".DAT/README.TXT"), bytes_of("edited"));
    const RunResult r = run_tool({"pack", "work", "-o", "out"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir / "out")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{table + ".DAT", table + ".IDX"}));
}

// Fault: numbers out of their field's range were taken modulo its width: a
// base file's size of 2^64 - 1 was read as -1 ("the manifest says -1"), a
// record of 2^32 as record 0. Each is refused with the field named.
TEST(WorkFolderSafety, ANumberOutOfItsFieldsRangeIsRefusedWithTheFieldNamed) {
    ScratchDir dir;
    write_data_file(dir);
    ASSERT_EQ(run_tool({"unpack", "base/MAIN.DAT", "-o", "work"}, dir.path()).status, 0);
    const Bytes unpacked = read_file(dir / "work/varnex-work.json");
    const std::string manifest(unpacked.begin(), unpacked.end());
    const struct {
        std::regex field;
        std::string value;
        std::string reason;
    } cases[] = {
        {std::regex(R"("size":\d+)"), R"("size":18446744073709551615)", "base file 1's \"size\""},
        {std::regex(R"("size":\d+)"), R"("size":-1)", "base file 1's \"size\""},
        {std::regex(R"("record":\d+)"), R"("record":4294967296)", "entry 1's \"record\""},
        {std::regex(R"("replaced_by":null)"), R"("replaced_by":-7)", "entry 1's \"replaced_by\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const std::string edited = std::regex_replace(manifest, c.field, c.value, std::regex_constants::format_first_only);
        ASSERT_NE(edited, manifest);
        write_file(dir / "work/varnex-work.json", bytes_of(edited));
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"status", "work"}, std::vector<std::string>{"pack", "work", "-o", "out"}}) {
            const RunResult r = run_tool(args, dir.path());
            EXPECT_EQ(r.status, 1) << args[0] << r.out << r.err;
            EXPECT_THAT(r.err, HasSubstr(c.reason)) << args[0];
            EXPECT_THAT(r.err, HasSubstr("out of range")) << args[0];
        }
        EXPECT_FALSE(fs::exists(dir / "out"));
    }
}

}  // namespace
}  // namespace varnex::test
