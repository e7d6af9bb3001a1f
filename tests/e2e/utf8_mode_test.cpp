// Runs in a UTF-8 locale: the messages as UTF-8 text, names from container
// data converted from CP932 where they are shown and where they become file
// names, and the rules of DOS names still on the names' own bytes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "support/formats.h"
#include "support/pty_run.h"
#include "support/scratch.h"

namespace varnex::test {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kUtf8 = {"LC_ALL=C.UTF-8"};

RunResult run_utf8(const std::vector<std::string>& args, const std::string& cwd) {
    return run_varnex(args, cwd, "", kUtf8);
}

// A data file whose records carry Japanese names (in Shift-JIS, as the
// games store them): タイトル, ソース (ソ ends in the byte 0x5C), a name that
// is not CP932 (a lead byte alone at its end), and plain ASCII.
void write_japanese(const ScratchDir& dir) {
    DataFileWriter data;
    data.add(sjis("パレット"), "PAL", palette_block());
    data.add(sjis("タイトル"), "BIN", plain_data(100));
    data.add(sjis("ソース"), "TXT", plain_data(50, 2));
    data.add("\x83\x80\x83", "BIN", plain_data(10, 3));
    data.add("readme", "txt", bytes_of("hello"));
    data.write(dir / "MAIN.DAT", dir / "MAIN.IDX");
}

std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

TEST(Utf8Mode, NamesFromDataAreShownAndWrittenAsUtf8) {
    ScratchDir dir;
    write_japanese(dir);
    fs::create_directory(dir / "out");
    const RunResult r = run_utf8({"MAIN.DAT", "out"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // 15 columns, a Japanese character taking two, as on the DOS screen.
    EXPECT_EQ(r.out,
              "パレット.PAL    8194\n"
              "タイトル.BIN    100\n"
              "ソース.TXT      50\n"
              "ム?.BIN         10\n"
              "readme.txt      5\n");
    EXPECT_EQ(dir.tree(), sorted({"MAIN.DAT", "MAIN.IDX", "out/", "out/パレット.PAL", "out/タイトル.BIN",
                                  "out/ソース.TXT", "out/\x83\x80\x83.BIN", "out/readme.txt"}));
    EXPECT_EQ(read_file(dir / "out/ソース.TXT"), plain_data(50, 2));
}

// An old file is found whatever the case of its ASCII letters; the Japanese
// characters themselves never fold.
TEST(Utf8Mode, OldFilesOfTheUtf8NameAreReplaced) {
    ScratchDir dir;
    write_japanese(dir);
    fs::create_directory(dir / "out");
    write_file(dir / "out/タイトル.bin", bytes_of("old"));
    write_file(dir / "out/ソース.TXT", bytes_of("old"));
    write_file(dir / "out/README.TXT", bytes_of("old"));
    const RunResult r = run_utf8({"MAIN.DAT", "out"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir / "out/タイトル.BIN"), plain_data(100));
    EXPECT_EQ(read_file(dir / "out/ソース.TXT"), plain_data(50, 2));
    EXPECT_EQ(read_file(dir / "out/readme.txt"), bytes_of("hello"));
    EXPECT_FALSE(fs::exists(dir / "out/タイトル.bin"));
    EXPECT_FALSE(fs::exists(dir / "out/README.TXT"));
}

TEST(Utf8Mode, EachFormOfMessageIsUtf8Text) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string out;
        std::string err;
    } cases[] = {
        {"banner and usage", {},
         "varnex - Velmoor .xGK ファイルコンバータ Version 3.0\n"
         "usage: varnex ctrl-file(.xGK) conv-file(.xGK) [output-path]\n"
         "       varnex conv-file(.DAT) [output-path]\n",
         ""},
        {"fixed text", {"MAIN.TXT"}, "コントロールファイルが特定出来ません\n", ""},
        {"a path from the command line", {"MISSING.AGK", "STAGE.BGK"}, "",
         "varnex: ファイルのオープンに失敗しました(MISSING.AGK)\n"},
        {"a name from data, and a system error", {"MAIN.DAT", "nowhere"}, "パレット.PAL    8194\n",
         "varnex: NOWHERE\\パレット.PAL: No such file or directory\n"},
        {"an index table that is not there", {"OTHER.DAT"}, ".IDXファイルが読み込めません\n",
         "varnex: OTHER.IDX: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        write_japanese(dir);
        const RunResult r = run_utf8(c.args, dir.path());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

// The unsafe-name rule reads the Shift-JIS bytes: a name with a separator
// is refused, and the message shows it as text.
// The directory as it is typed, whatever its last byte, shown as any other.
TEST(Utf8Mode, OutputDirectoryOfJapaneseTextIsShownAsItIs) {
    ScratchDir dir;
    write_japanese(dir);
    const RunResult missing = run_utf8({"MAIN.DAT", "表"}, dir.path());
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "varnex: 表\\パレット.PAL: No such file or directory\n");

    make_directory(dir / "表");
    const RunResult r = run_utf8({"MAIN.DAT", "表"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir / "表/パレット.PAL"));
}

TEST(Utf8Mode, UnsafeNamesAreStillRefused) {
    ScratchDir dir;
    DataFileWriter data;
    data.add(sjis("パレット"), "PAL", palette_block());
    data.add_raw(sjis("ダメ") + "/x" + std::string(15, ' '), "BIN", 0, 10);
    data.write(dir / "MAIN.DAT", dir / "MAIN.IDX");
    fs::create_directory(dir / "out");
    const RunResult r = run_utf8({"MAIN.DAT", "out"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "varnex: 出力ファイル名が不正です(ダメ/x.BIN)\n");
    EXPECT_EQ(dir.tree(), sorted({"MAIN.DAT", "MAIN.IDX", "out/", "out/パレット.PAL"}));
}

TEST(Utf8Mode, DiskSwapPromptIsUtf8) {
    ScratchDir dir;
    ArchiveWriter control;
    control.add('P', palette_block());
    control.write(dir / "CG.AGK");
    ArchiveWriter conv;
    conv.add('Q', plain_data(300));
    conv.write(dir / "STAGE.BGK");
    std::ofstream(dir / "free-space") << 10 << "\n";
    PtyLaunch launch;
    launch.binary = fake_space_binary();
    launch.args = {"CG.AGK", "STAGE.BGK"};
    launch.cwd = dir.path();
    launch.env = {"LC_ALL=C.UTF-8", "VARNEX_TEST_FREE_SPACE=" + (dir / "free-space")};
    PtyRun run(launch);
    const std::string prompt =
        "\n出力先ディスクのフリースペースが足りません\n"
        "交換可能なディスクならば、交換して Y キーを押してください\n"
        "交換不可能ならば、N キーを押して中断してください\n\n"
        "コンバートを続けますか? ([y]/n) : ";
    ASSERT_TRUE(run.read_until(prompt)) << run.out();
    ASSERT_TRUE(run.wait_for_key_mode());
    run.send("n");
    EXPECT_EQ(run.wait_exit(), 1);
    EXPECT_EQ(run.out(), "BSTAQ000        300\n" + prompt + "\n\nコンバートを中断します\n");
}

}  // namespace
}  // namespace varnex::test
