// pack tried as a hostile user and a new user would, through the real
// programs: what varnex refuses is refused, no original is written over,
// the outputs take their names together or not at all, sizes are checked
// before anything is read, the bytes written are the bytes proven, and the
// messages name the right file in words the user can act on.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/formats.h"
#include "support/pty_run.h"
#include "support/scratch.h"

namespace varnex::test {
namespace {

namespace fs = std::filesystem;

const Bytes kPalette = palette_block(2);

// CG.AGK + STAGE.BGK, and CG.AGK + GR.BGK, in base/; files/ and gr/ hold
// what varnex makes of them.
void write_bases(const ScratchDir& dir) {
    fs::create_directories(dir / "base");
    ArchiveWriter control;
    control.add('P', kPalette);
    control.write(dir / "base/CG.AGK");
    ArchiveWriter conv;
    conv.add('Q', plain_data(300));
    conv.add('F', greedy_type_f(Bytes(900, 0x41)));
    conv.add('Q', plain_data(5000, 3));
    conv.write(dir / "base/STAGE.BGK");
    SharedPairWriter shared(0);
    shared.add_control('P', kPalette);
    shared.add_conversion('Q', plain_data(400, 5));
    shared.add_conversion('Q', plain_data(700, 6));
    shared.write(dir / "base/GC.AGK", dir / "base/GR.BGK");
    DataFileWriter data;
    data.add("PAL", "BIN", kPalette);
    data.add("README", "TXT", bytes_of("the castle gate"));
    data.write(dir / "base/MAIN.DAT", dir / "base/MAIN.IDX");
    for (const char* d : {"files", "gr", "main"}) fs::create_directories(dir / d);
    ASSERT_EQ(run_varnex({"base/CG.AGK", "base/STAGE.BGK", "files"}, dir.path()).status, 0);
    ASSERT_EQ(run_varnex({"base/GC.AGK", "base/GR.BGK", "gr"}, dir.path()).status, 0);
    ASSERT_EQ(run_varnex({"base/MAIN.DAT", "main"}, dir.path()).status, 0);
}

RunResult pack(const ScratchDir& dir, std::vector<std::string> args, const std::vector<std::string>& env = {}) {
    args.insert(args.begin(), "pack");
    return run_tool(args, dir.path(), env);
}

// pack run by /bin/sh in dir, with "$0" naming varnex-tool: for a limit
// set by the shell.
PtyLaunch tool_in_shell(const std::string& script, const ScratchDir& dir) {
    PtyLaunch launch;
    launch.binary = "/bin/sh";
    launch.args = {"-c", script, tool_binary()};
    launch.cwd = dir.path();
    launch.stdin_bytes = "";
    return launch;
}

std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> names;
    if (!fs::exists(dir)) return names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Fault: a new file whose name varnex refuses to write was packed, and
// varnex then stopped at that record.
TEST(PackSafety, NamesVarnexRefusesAreRefused) {
    ScratchDir dir;
    write_bases(dir);
    struct Case {
        std::string dir;
        std::string file;
        std::vector<std::string> containers;
    } cases[] = {
        {"files", "BSTA\\005", {"base/CG.AGK", "base/STAGE.BGK"}},
        {"files", "BSTA:005", {"base/CG.AGK", "base/STAGE.BGK"}},
        {"main", "A:B.TXT", {"base/MAIN.DAT"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        write_file(dir / (c.dir + "/" + c.file), plain_data(20));
        std::vector<std::string> args = c.containers;
        args.insert(args.end(), {c.dir, "-o", "out"});
        const RunResult r = pack(dir, args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("varnex-tool: " + c.file + ": varnex would refuse to write it under its name"),
                  std::string::npos)
            << r.err;
        EXPECT_FALSE(fs::exists(dir / "out"));
        fs::remove(dir / (c.dir + "/" + c.file));
    }
}

// Fault: with the base given as links into the output directory, the
// original was replaced.
TEST(PackSafety, NoOriginalIsReplacedThroughALink) {
    ScratchDir dir;
    write_bases(dir);
    fs::create_directories(dir / "linked");
    fs::create_symlink("../base/STAGE.BGK", dir / "linked/STAGE.BGK");
    fs::create_symlink("../base/CG.AGK", dir / "linked/CG.AGK");
    const Bytes original = read_file(dir / "base/STAGE.BGK");
    write_file(dir / "files/BSTAQ000", plain_data(310, 9));
    const RunResult r = pack(dir, {"linked/CG.AGK", "linked/STAGE.BGK", "files", "-o", "base"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("base/STAGE.BGK: it is the base container linked/STAGE.BGK itself (through a link): pack "
                         "never writes over an original"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(read_file(dir / "base/STAGE.BGK"), original);
    // A file of the directory is no output either.
    fs::create_directories(dir / "out");
    fs::create_symlink("../files/BSTAQ000", dir / "out/STAGE.BGK");
    const RunResult into_files = pack(dir, {"base/CG.AGK", "base/STAGE.BGK", "files", "-o", "out"});
    EXPECT_EQ(into_files.status, 1);
    EXPECT_NE(into_files.err.find("it is the file BSTAQ000 of the directory"), std::string::npos) << into_files.err;
    EXPECT_EQ(read_file(dir / "files/BSTAQ000"), plain_data(310, 9));
}

// Fault: a directory under the second output's name made pack fail after
// the first had been replaced.
TEST(PackSafety, NameThatCannotBeTakenLeavesEveryOldOutput) {
    ScratchDir dir;
    write_bases(dir);
    fs::create_directories(dir / "out/GR.BGK");
    write_file(dir / "out/GC.AGK", bytes_of("old"));
    write_file(dir / "gr/BGRQ001", plain_data(420, 8));
    const RunResult r = pack(dir, {"base/GC.AGK", "base/GR.BGK", "gr", "-o", "out"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "varnex-tool: out/GR.BGK: Is a directory; nothing written\n");
    EXPECT_EQ(read_file(dir / "out/GC.AGK"), bytes_of("old"));
    EXPECT_EQ(names_in(dir / "out"), (std::vector<std::string>{"GC.AGK", "GR.BGK"}));
}

// Fault: a signal while the second output was written left the first's
// temporary file; one between the renames left a new control archive
// beside the old conversion archive. A signal at any write, flush or
// rename of a pair leaves both old or both new, and no temporary file.
TEST(PackSafety, SignalAtAnyStepLeavesBothOldOrBothNew) {
    ScratchDir dir;
    write_bases(dir);
    write_file(dir / "gr/BGRQ001", plain_data(420, 8));
    fs::create_directories(dir / "old");
    ASSERT_EQ(pack(dir, {"base/GC.AGK", "base/GR.BGK", "gr", "-o", "old"}).status, 0);
    const Bytes new_control = read_file(dir / "old/GC.AGK");
    const Bytes new_conversion = read_file(dir / "old/GR.BGK");
    const Bytes old_control = read_file(dir / "base/GC.AGK");
    const Bytes old_conversion = read_file(dir / "base/GR.BGK");
    int cut = 0;
    for (const char* call : {"write", "fsync", "linkat", "renameat"}) {
        for (int n = 1; n <= 3; ++n) {
            const std::string at = std::string(call) + ":" + std::to_string(n);
            SCOPED_TRACE(at);
            fs::remove_all(dir / "out");
            fs::create_directories(dir / "out");
            fs::copy_file(dir / "base/GC.AGK", dir / "out/GC.AGK");
            fs::copy_file(dir / "base/GR.BGK", dir / "out/GR.BGK");
            const RunResult r = pack(dir, {"base/GC.AGK", "base/GR.BGK", "gr", "-o", "out"},
                                     {"LD_PRELOAD=" VARNEX_ACT_AT_LIBRARY, "ASAN_OPTIONS=verify_asan_link_order=0",
                                      "VARNEX_ACT_AT=" + at + ":" + std::to_string(SIGTERM)});
            EXPECT_TRUE(r.status == 0 || r.status == 128 + SIGTERM) << r.status << r.err;
            if (r.status != 0) ++cut;
            EXPECT_EQ(names_in(dir / "out"), (std::vector<std::string>{"GC.AGK", "GR.BGK"}));
            const bool old = read_file(dir / "out/GC.AGK") == old_control;
            EXPECT_EQ(read_file(dir / "out/GC.AGK"), old ? old_control : new_control);
            EXPECT_EQ(read_file(dir / "out/GR.BGK"), old ? old_conversion : new_conversion);
        }
    }
    EXPECT_GE(cut, 4) << "the signal never came";
}

// Fault: a 5 GiB sparse file took about 10 GB of memory before it was
// refused. Its size is checked before a byte of it is read, under a
// record's name and as a new record, within a 1 GiB address space (which
// the address sanitizer's shadow alone would pass).
#if defined(__SANITIZE_ADDRESS__)
constexpr const char* kAddressLimit = "";
#else
constexpr const char* kAddressLimit = "ulimit -v 1000000; ";
#endif
TEST(PackSafety, HugeFileIsRefusedBeforeItIsRead) {
    ScratchDir dir;
    write_bases(dir);
    const uintmax_t huge = 5ull << 30;
    for (const std::string& name : {std::string("main/README.TXT"), std::string("main/HUGE.BIN")}) {
        SCOPED_TRACE(name);
        std::filesystem::resize_file(dir / "main/README.TXT", 15);
        { std::ofstream(dir / name, std::ios::app).close(); }
        fs::resize_file(dir / name, huge);
        PtyRun run(tool_in_shell(std::string(kAddressLimit) + "exec \"$0\" pack base/MAIN.DAT main -o out", dir));
        EXPECT_EQ(run.wait_exit(), 1);
        const std::string shown = name.substr(5);
        EXPECT_NE(run.err().find(shown + ": it is 5368709120 bytes, more than the 64 MiB that varnex holds of any entry"),
                  std::string::npos)
            << run.err();
        EXPECT_FALSE(fs::exists(dir / "out"));
        if (name == "main/HUGE.BIN") fs::remove(dir / name);
        write_file(dir / "main/README.TXT", bytes_of("the castle gate"));
    }
}

// Fault: an unchanged container was written from the live base after the
// proof, so another program's rewrite of it meanwhile ended up in the
// output. The base is changed (rewritten, or cut short) just before the
// output is written: what comes out is the base as it was proven.
TEST(PackSafety, BytesWrittenAreTheBytesProven) {
    ScratchDir dir;
    write_bases(dir);
    const Bytes original = read_file(dir / "base/STAGE.BGK");
    for (const char* change : {"scribble", "truncate"}) {
        SCOPED_TRACE(change);
        fs::remove_all(dir / "out");
        write_file(dir / "base/STAGE.BGK", original);
        const RunResult r = pack(dir, {"base/CG.AGK", "base/STAGE.BGK", "files", "-o", "out"},
                                 {"LD_PRELOAD=" VARNEX_ACT_AT_LIBRARY, "ASAN_OPTIONS=verify_asan_link_order=0",
                                  "VARNEX_ACT_AT=write:1:" + std::string(change) + "=" + dir / "base/STAGE.BGK"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(read_file(dir / "base/STAGE.BGK"), original) << "the base was not changed";
        EXPECT_EQ(read_file(dir / "out/STAGE.BGK"), original);
    }
}

// Fault: a data file of 1,048,577 records, which varnex converts, could
// not be repacked: the proof's conversion had less memory than varnex's.
TEST(PackSafety, ProofHasTheBudgetOfARealConversion) {
    ScratchDir dir;
    fs::create_directories(dir / "base");
    DataFileWriter data;
    data.add("PAL", "BIN", kPalette);
    for (int i = 0; i < (1 << 20); ++i) data.add_raw("A                    ", "TXT", 0, 10);
    data.write(dir / "base/BIG.DAT", dir / "base/BIG.IDX");
    fs::create_directories(dir / "files");
    write_file(dir / "files/A.TXT", Bytes(kPalette.begin(), kPalette.begin() + 10));
    write_file(dir / "files/NEW.TXT", bytes_of("a new record"));
    const RunResult r = pack(dir, {"base/BIG.DAT", "files", "-o", "out"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("1 unchanged, 0 changed, 1 added, 1048576 kept"), std::string::npos) << r.out;
    EXPECT_EQ(fs::file_size(dir / "out/BIG.IDX"), 32u * ((1u << 20) + 2));
}

// Fault: the output took the spelling typed, beside the earlier output of
// the base file's own name.
TEST(PackSafety, OutputTakesTheBaseFileOwnName) {
    ScratchDir dir;
    write_bases(dir);
    fs::create_directories(dir / "out");
    write_file(dir / "out/STAGE.BGK", bytes_of("earlier"));
    const RunResult r = pack(dir, {"base/cg.agk", "base/stage.bgk", "files", "-o", "out"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(names_in(dir / "out"), (std::vector<std::string>{"STAGE.BGK"}));
    EXPECT_EQ(read_file(dir / "out/STAGE.BGK"), read_file(dir / "base/STAGE.BGK"));
}

// The output directory is made when missing (in a parent that exists), and
// never the directory of the files or one inside it.
TEST(PackSafety, OutputDirectoryIsMadeAndNeverTheFilesOwn) {
    ScratchDir dir;
    write_bases(dir);
    RunResult r = pack(dir, {"base/CG.AGK", "base/STAGE.BGK", "files", "-o", "new"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir / "new/STAGE.BGK"), read_file(dir / "base/STAGE.BGK"));
    r = pack(dir, {"base/CG.AGK", "base/STAGE.BGK", "files", "-o", "no/such"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("varnex-tool: no/such: its parent directory cannot be found: No such file or directory"),
              std::string::npos)
        << r.err;
    fs::create_directories(dir / "files/sub");
    for (const char* out : {"files", "files/sub", "files/sub/new"}) {
        SCOPED_TRACE(out);
        r = pack(dir, {"base/CG.AGK", "base/STAGE.BGK", "files", "-o", out});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(std::string("varnex-tool: ") + out +
                             ": the output directory is files, the directory of files, or lies inside it"),
                  std::string::npos)
            << r.err;
    }
    EXPECT_FALSE(fs::exists(dir / "files/STAGE.BGK"));
    EXPECT_FALSE(fs::exists(dir / "files/sub/new"));
}

// Files that are no entries: a warning line each, listed in the summary;
// in a data file any new file is a new record, shown by --dry-run -v.
TEST(PackSafety, FilesThatAreNoEntriesAreWarnedOfAndDataFilesAddThem) {
    ScratchDir dir;
    write_bases(dir);
    write_file(dir / "files/notes.txt", bytes_of("my notes"));
    RunResult r = pack(dir, {"base/CG.AGK", "base/STAGE.BGK", "files", "-o", "out"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("varnex-tool: notes.txt: ignored: it cannot be an entry name of STAGE.BGK"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.out.find(", 1 ignored;"), std::string::npos) << r.out;
    write_file(dir / "main/notes.txt", bytes_of("my notes"));
    r = pack(dir, {"base/MAIN.DAT", "main", "-o", "out", "--dry-run", "-v"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("added notes.txt: 8 bytes at offset"), std::string::npos) << r.out;
}

// The newcomer's mistakes get a message that says what to do: the archives
// swapped, a name typed in lower case, a stored file emptied.
TEST(PackSafety, MistakesAreToldInWordsThatHelp) {
    ScratchDir dir;
    write_bases(dir);
    RunResult r = pack(dir, {"base/STAGE.BGK", "base/CG.AGK", "files", "-o", "out"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "varnex-tool: base/STAGE.BGK: varnex cannot convert the base: no palette block (a stored entry of exactly "
              "8194 bytes) in the first archive, taken as the control archive (the control archive comes first: "
              "CTRL.xGK CONV.xGK DIR)\n");
    fs::rename(dir / "files/BSTAQ000", dir / "files/bstaq000");
    r = pack(dir, {"base/CG.AGK", "base/STAGE.BGK", "files", "-o", "out"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("varnex-tool: bstaq000: its name differs only in case from BSTAQ000"), std::string::npos)
        << r.err;
    fs::rename(dir / "files/bstaq000", dir / "files/BSTAQ000");
    write_file(dir / "files/BSTAQ002", {});
    r = pack(dir, {"base/CG.AGK", "base/STAGE.BGK", "files", "-o", "out"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("varnex-tool: BSTAQ002: the file is empty, and varnex holds no entry of 0 bytes: delete it "
                         "to keep the base's entry\n"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(dir / "out"));
}

// Fault: under a file size limit pack died by SIGXFSZ with no message.
TEST(PackSafety, FileSizeLimitIsAFailedWrite) {
    ScratchDir dir;
    write_bases(dir);
    PtyRun run(tool_in_shell("ulimit -f 4; exec \"$0\" pack base/CG.AGK base/STAGE.BGK files -o out", dir));
    EXPECT_EQ(run.wait_exit(), 1);
    EXPECT_EQ(run.err(), "varnex-tool: out/STAGE.BGK: File too large; nothing written\n");
    EXPECT_TRUE(names_in(dir / "out").empty());
}

// Names from the directory are shown as list shows names: a UTF-8 file
// name as itself under a UTF-8 locale, control bytes as '?'.
TEST(PackSafety, NamesAreShownAsTheyAre) {
    ScratchDir dir;
    write_bases(dir);
    const std::vector<std::string> utf8 = {"LC_ALL=C.UTF-8"};
    write_file(dir / "main/タイトル.TXT", bytes_of("title"));
    write_file(dir / "main/夜.TXT", {});
    write_file(dir / "main/\x1b]0;x\x07", bytes_of("x"));
    RunResult r = pack(dir, {"base/MAIN.DAT", "main", "-o", "out", "--dry-run", "-v"}, utf8);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("varnex-tool: 夜.TXT: the file is empty"), std::string::npos) << r.err;
    fs::remove(dir / "main/夜.TXT");
    r = pack(dir, {"base/MAIN.DAT", "main", "-o", "out", "--dry-run", "-v"}, utf8);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("added タイトル.TXT: 5 bytes"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("added ?]0;x?: 1 byte"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
    // Names inside a reason too.
    write_file(dir / "files/BSTA\x1b" "005.KT2", bytes_of("x"));
    r = pack(dir, {"base/CG.AGK", "base/STAGE.BGK", "files", "-o", "out"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("varnex-tool: BSTA?005.KT2: an entry of kind ? never becomes a KT2 sprite set: name it BSTA?005\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
}

}  // namespace
}  // namespace varnex::test
