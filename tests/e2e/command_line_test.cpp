// The words of the command line: their count, the mode that the first
// argument's extension selects, and the output-directory argument.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "support/formats.h"
#include "support/scratch.h"

namespace varnex::test {
namespace {

const std::string kUsage =
    sjis("varnex - Velmoor .xGK ファイルコンバータ Version 3.0\n") +
    "usage: varnex ctrl-file(.xGK) conv-file(.xGK) [output-path]\n"
    "       varnex conv-file(.DAT) [output-path]\n";

// A pair that converts into one file, BSTAQ000 (300 bytes).
void write_small_pair(const ScratchDir& dir) {
    ArchiveWriter control;
    control.add('P', palette_block());
    control.write(dir / "CG.AGK");
    ArchiveWriter conv;
    conv.add('Q', plain_data(300));
    conv.write(dir / "STAGE.BGK");
}

const std::vector<std::string> kSmallPairTree{"CG.AGK", "STAGE.BGK"};

TEST(CommandLine, WrongWordCountPrintsBannerAndUsage) {
    const std::vector<std::vector<std::string>> cases{
        {},                                                   // the program name alone
        {"CG.AGK", "STAGE.BGK", "OUT", "MORE"},               // five words
        {"CG.AGK", "STAGE.BGK", "OUT", "MORE", "AND MORE"},   // six words
        {"CG.AGK"},  // archive-pair mode without a conversion archive
        // data-file mode with a fourth word: the slip would write over the
        // current directory, so it gets the usage too
        {"MAIN.DAT", "OUT", "MORE"},
    };
    for (const auto& args : cases) {
        ScratchDir dir;
        write_small_pair(dir);
        const RunResult r = run_varnex(args, dir.path());
        SCOPED_TRACE(args.size());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, kUsage);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(dir.tree(), kSmallPairTree);
    }
}

// Asked for on their own, the usage and the banner go to standard output
// with exit status 0; anywhere else the words are file names as before.
TEST(CommandLine, HelpAndVersionOnTheirOwn) {
    const std::string banner = kUsage.substr(0, kUsage.find('\n') + 1);
    const std::string help = kUsage +
                             "Every message and what to do about it: man varnex (varnex.txt on Windows).\n"
                             "varnex-tool lists and tests the same containers, and packs them back: "
                             "varnex-tool --help\n";
    const std::string no_control_file = sjis("コントロールファイルが特定出来ません\n");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
    } cases[] = {
        {{"--help"}, 0, help},
        {{"-h"}, 0, help},
        {{"--version"}, 0, banner},
        // Not alone: a path whose extension names no control file.
        {{"--help", "x"}, 1, no_control_file},
        {{"-h", "x"}, 1, no_control_file},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        const RunResult r = run_varnex(c.args, dir.path());
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(dir.tree().empty());
    }
}

// The control archive's group letter decides which records of a shared
// directory are searched for the palette; a wrong group number finds none.
TEST(CommandLine, ArchiveExtensionSelectsPairModeAndControlGroup) {
    struct Case {
        std::string control;
        uint8_t group;
    };
    const std::vector<Case> cases{
        {"X.agk", 0},
        {"x.zGK", 25},
        {"X.1GK", 240},  // any character is a group letter: '1' - 65, modulo 256
        {"X.AGKQ", 0},   // the extension is cut to ".AGK"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        ScratchDir dir;
        SharedPairWriter pair(c.group);
        pair.add_control('X', plain_data(50));
        pair.add_control('P', palette_block());
        pair.add_conversion('Q', plain_data(300), 1);
        pair.write(dir / c.control, dir / "GR.BGK");

        const RunResult r = run_varnex({c.control, "GR.BGK"}, dir.path());
        EXPECT_EQ(r.status, 0) << r.err;
        // Output names begin with the conversion archive's letter.
        EXPECT_EQ(r.out, "BGRQ002         300\n");
        EXPECT_EQ(r.err, "");
        std::vector<std::string> files{"BGRQ002", "GR.BGK", c.control};
        std::sort(files.begin(), files.end());
        EXPECT_EQ(dir.tree(), files);
        EXPECT_EQ(read_file(dir / "BGRQ002"), plain_data(300));
    }
}

TEST(CommandLine, DatExtensionSelectsDataFileMode) {
    for (const std::string data_file : {"X.dat", "X.DATA"}) {
        SCOPED_TRACE(data_file);
        ScratchDir dir;
        write_file(dir / data_file, plain_data(64));
        const RunResult r = run_varnex({data_file}, dir.path());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, sjis(".IDXファイルが読み込めません\n"));
        EXPECT_EQ(r.err, "varnex: X.IDX: No such file or directory\n");
    }
}

TEST(CommandLine, OtherExtensionsNameNoControlFile) {
    for (const std::string first : {"X.GK", "X", "X.AGX", "X.DA"}) {
        SCOPED_TRACE(first);
        ScratchDir dir;
        write_small_pair(dir);
        const RunResult r = run_varnex({first, "STAGE.BGK"}, dir.path());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, sjis("コントロールファイルが特定出来ません\n"));
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(dir.tree(), kSmallPairTree);
    }
}

// The drive is checked before anything is opened: none of these runs has
// archives to read, and none complains about them.
TEST(CommandLine, OutputDriveThatIsNoLetterIsRefused) {
    for (const std::string out : {"1:", "@:", "[:\\OUT"}) {
        SCOPED_TRACE(out);
        ScratchDir dir;
        const RunResult r = run_varnex({"CG.AGK", "STAGE.BGK", out}, dir.path());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, sjis("ドライブ名が不正です\n"));
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(dir.tree().empty());
    }
}

// "a:" stays "A:", the current directory of drive A; the host has no drives,
// so that is the current directory.
TEST(CommandLine, DriveAloneWritesIntoTheCurrentDirectory) {
    ScratchDir dir;
    write_small_pair(dir);
    const RunResult r = run_varnex({"CG.AGK", "STAGE.BGK", "a:"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "BSTAQ000        300\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir.tree(), (std::vector<std::string>{"BSTAQ000", "CG.AGK", "STAGE.BGK"}));
}

TEST(CommandLine, OutputDirectoryMatchesAnExistingLowerCaseDirectory) {
    ScratchDir dir;
    write_small_pair(dir);
    std::filesystem::create_directory(dir / "out");
    const RunResult r = run_varnex({"CG.AGK", "STAGE.BGK", "out"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "BSTAQ000        300\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir.tree(), (std::vector<std::string>{"CG.AGK", "STAGE.BGK", "out/", "out/BSTAQ000"}));
    EXPECT_EQ(read_file(dir / "out/BSTAQ000"), plain_data(300));
}

// The directory is not checked up front; the writer meets it, and its
// message shows the directory as the program formed it.
TEST(CommandLine, MissingOutputDirectoryFailsAtTheFirstFile) {
    ScratchDir dir;
    write_small_pair(dir);
    const RunResult r = run_varnex({"CG.AGK", "STAGE.BGK", "missing"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "BSTAQ000        300\n");
    EXPECT_EQ(r.err, "varnex: MISSING\\BSTAQ000: No such file or directory\n");
    EXPECT_EQ(dir.tree(), kSmallPairTree);
}

// 表 is 95 5C: its second byte is the backslash's, and no separator. The
// directory is 表 as any other is, and a file in it is 表\NAME, where the
// DOS tool wrote 表NAME beside it. テ (83 65) stays テ, not ウ (83 45).
TEST(CommandLine, OutputDirectoryOfDoubleByteCharactersIsADirectoryOfItsOwn) {
    for (const std::string& name : {sjis("表"), sjis("テスト表")}) {
        SCOPED_TRACE(name);
        ScratchDir dir;
        write_small_pair(dir);
        const RunResult missing = run_varnex({"CG.AGK", "STAGE.BGK", name}, dir.path());
        EXPECT_EQ(missing.status, 1);
        EXPECT_EQ(missing.err, "varnex: " + name + "\\BSTAQ000: No such file or directory\n");
        EXPECT_EQ(dir.tree(), kSmallPairTree);

        make_directory(dir / name);
        const RunResult r = run_varnex({"CG.AGK", "STAGE.BGK", name}, dir.path());
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "BSTAQ000        300\n");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(dir.tree(), (std::vector<std::string>{"CG.AGK", "STAGE.BGK", name + "/", name + "/BSTAQ000"}));
    }
}

}  // namespace
}  // namespace varnex::test
