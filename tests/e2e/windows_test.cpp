// The rules that only the Windows build has: names reach the file system as
// UTF-16 from CP932, names that Windows cannot hold are refused before
// anything is deleted, drive letters name real drives, a read-only old file
// is replaced, neither the files nor the lines get a CR, and on a console
// both programs' lines are its UTF-16 text.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "diagnostics/messages.h"
#include "platform/win32/wide.h"
#include "support/formats.h"
#include "support/progress_lines.h"
#include "support/scratch.h"

namespace varnex::test {
namespace {

namespace fs = std::filesystem;

fs::path wide_path(const ScratchDir& dir, const std::wstring& name) { return fs::path(win32::widen(dir.path())) / name; }

Bytes read_wide(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string unsafe_line(const std::string& shown) {
    std::string text = msg::unsafe_name.sjis;
    text.replace(text.find("%s"), 2, shown);
    return "varnex: " + text + "\n";
}

TEST(Windows, JapaneseNamesBecomeTheirUtf16Names) {
    struct Case {
        std::string name_field;  // CP932
        std::wstring file;       // the name Windows must hold
    };
    const std::vector<Case> cases = {
        {"\x89\xe6\x91\x9c", L"\u753b\u50cf.BIN"},  // 画像: no byte of it is ASCII
        {"\x95\x5c", L"\u8868.BIN"},                // 表: its second byte is 0x5C, no separator
        {"\x83\x7c\x83\x8a", L"\u30dd\u30ea.BIN"},  // ポリ: its 0x7C is no '|'
        {"\xb1\xb2", L"\uff71\uff72.BIN"},          // single-byte kana
    };
    const Bytes data = plain_data(40);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name_field);
        ScratchDir dir;
        DataFileWriter w;
        w.add("PAL", "PAL", palette_block());
        w.add(c.name_field, "BIN", data);
        w.write(dir / "MAIN.DAT", dir / "MAIN.IDX");

        const RunResult r = run_varnex({"MAIN.DAT"}, dir.path());
        EXPECT_EQ(r.status, 0) << r.err;
        // Redirected, the lines keep the DOS tool's bytes.
        EXPECT_EQ(r.out, line("PAL.PAL", 8194) + line(c.name_field + ".BIN", 40));
        EXPECT_TRUE(fs::exists(wide_path(dir, c.file)));
        EXPECT_EQ(read_wide(wide_path(dir, c.file)), data);
        EXPECT_EQ(dir.tree(), (std::vector<std::string>{"MAIN.DAT", "MAIN.IDX", "PAL.PAL", c.name_field + ".BIN"}));
    }
}

// pack's lines name the directory's files as varnex's lines name them: the
// CP932 bytes, which the console shows as their characters.
TEST(Windows, PackLinesNameFilesAsVarnexDoes) {
    ScratchDir dir;
    DataFileWriter w;
    w.add("PAL", "PAL", palette_block());
    w.add("\x89\xe6\x91\x9c", "BIN", plain_data(40));
    w.write(dir / "MAIN.DAT", dir / "MAIN.IDX");
    fs::create_directory(dir / "files");
    const RunResult converted = run_varnex({"MAIN.DAT", "files"}, dir.path());
    ASSERT_EQ(converted.status, 0) << converted.err;
    {
        std::ofstream edited(fs::path(win32::widen(dir / "files")) / L"\u753b\u50cf.BIN", std::ios::binary);
        edited << "edited";
    }
    const RunResult r = run_tool({"pack", "MAIN.DAT", "files", "-o", "new", "-v", "--dry-run"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("changed \x89\xe6\x91\x9c.BIN: 6 bytes at offset"), std::string::npos) << r.out;
    EXPECT_NE(converted.out.find("\x89\xe6\x91\x9c.BIN "), std::string::npos) << converted.out;
}

TEST(Windows, NamesWindowsCannotHoldAreRefusedBeforeAnyDeletion) {
    struct Case {
        std::string name_field, ext_field;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"A<B", "", "A<B"},   {"A>B", "", "A>B"},     {"A\"B", "", "A\"B"},     {"A|B", "", "A|B"},
        {"A?B", "", "A?B"},   {"A*B", "", "A*B"},     {"A\x01" "B", "", "A?B"}, {"A\x1f", "", "A?"},
        {"NAME", ".", "NAME.."}, {"CON", "", "CON"},  {"con", "txt", "con.txt"}, {"NUL", "", "NUL"},
        {"Aux", "BIN", "Aux.BIN"}, {"PRN", "", "PRN"}, {"COM1", "", "COM1"},    {"com9", "SGD", "com9.SGD"},
        {"LPT1", "", "LPT1"}, {"LPT9", "X", "LPT9.X"},
    };
    const Bytes old_bytes = bytes_of("keep me");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        ScratchDir dir;
        // An old file that a deletion of the refused name's spelling would
        // find if the refusal came late.
        write_file(dir / "OLD.BIN", old_bytes);
        DataFileWriter w;
        w.add(c.name_field, c.ext_field, plain_data(50));
        w.add("PAL", "PAL", palette_block());
        w.write(dir / "MAIN.DAT", dir / "MAIN.IDX");
        const std::vector<std::string> before = dir.tree();

        const RunResult r = run_varnex({"MAIN.DAT"}, dir.path());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, line(c.shown, 50));
        EXPECT_EQ(r.err, unsafe_line(c.shown));
        EXPECT_EQ(dir.tree(), before);
        EXPECT_EQ(read_file(dir / "OLD.BIN"), old_bytes);
    }
}

TEST(Windows, DriveLetterOutputDirectories) {
    ScratchDir dir;
    DataFileWriter w;
    w.add("PAL", "PAL", palette_block());
    w.add("DATA", "BIN", plain_data(30));
    w.write(dir / "MAIN.DAT", dir / "MAIN.IDX");
    fs::create_directory(fs::path(win32::widen(dir.path())) / L"out");
    // The scratch directory's own full DOS path, drive letter and backslashes.
    std::string full = dir.path() + "/out/";
    for (char& ch : full)
        if (ch == '/') ch = '\\';
    ASSERT_EQ(full[1], ':');
    // A drive alone is that drive's current directory: the run's own.
    const std::string drive = full.substr(0, 2);
    for (const std::string& out_dir : {full, drive}) {
        SCOPED_TRACE(out_dir);
        const RunResult r = run_varnex({"MAIN.DAT", out_dir}, dir.path());
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const std::string where = out_dir == drive ? dir.path() + "/" : dir.path() + "/out/";
        EXPECT_EQ(read_file(where + "DATA.BIN"), plain_data(30));
    }
}

TEST(Windows, ReadOnlyOldFileIsReplacedAndTheNewOneIsWritable) {
    ScratchDir dir;
    DataFileWriter w;
    w.add("PAL", "PAL", palette_block());
    w.add("\x95\x5c", "BIN", plain_data(30));
    w.write(dir / "MAIN.DAT", dir / "MAIN.IDX");
    const fs::path old = wide_path(dir, L"\u8868.bin");  // another case, the same file to Windows
    std::ofstream(old, std::ios::binary) << "old bytes";
    ASSERT_TRUE(::SetFileAttributesW(old.c_str(), FILE_ATTRIBUTE_READONLY));

    const RunResult r = run_varnex({"MAIN.DAT"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const fs::path now = wide_path(dir, L"\u8868.BIN");
    EXPECT_EQ(read_wide(now), plain_data(30));
    const DWORD attributes = ::GetFileAttributesW(now.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(attributes & FILE_ATTRIBUTE_READONLY, 0u);
    // The name takes the new spelling, as on POSIX.
    EXPECT_EQ(dir.tree(), (std::vector<std::string>{"MAIN.DAT", "MAIN.IDX", "PAL.PAL", "\x95\x5c.BIN"}));
}

TEST(Windows, FilesAndLinesAreByteExactWithoutCr) {
    ScratchDir dir;
    // LF, CR LF, Ctrl-Z and a lone CR: text mode would change each.
    const Bytes data = bytes_of("a\nb\r\nc\x1a" "d\re\n");
    DataFileWriter w;
    w.add("PAL", "PAL", palette_block());
    w.add("TEXT", "TXT", data);
    w.write(dir / "MAIN.DAT", dir / "MAIN.IDX");

    const RunResult r = run_varnex({"MAIN.DAT"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, line("PAL.PAL", 8194) + line("TEXT.TXT", data.size()));
    EXPECT_EQ(r.out.find('\r'), std::string::npos);
    EXPECT_EQ(read_file(dir / "TEXT.TXT"), data);

    // A diagnostic on standard error ends in LF alone too.
    const RunResult missing = run_varnex({"NONE.DAT"}, dir.path());
    EXPECT_EQ(missing.status, 1);
    ASSERT_FALSE(missing.err.empty());
    EXPECT_EQ(missing.err.back(), '\n');
    EXPECT_EQ(missing.err.find('\r'), std::string::npos);
}

// The console's half: there each line is converted from CP932 and written
// as UTF-16, varnex-tool's as varnex's, so a Japanese name reads as itself
// (not as its bytes in another code page). Wine gives a program a console
// when it runs on a terminal: a shell of the host puts a second wine on one
// with script(1), and the console writes the lines to it in the locale's
// UTF-8. Wine does not wait for a program of the host, nor hand it the
// test's pipes: the shell leaves its output in a file, renamed when whole.
TEST(Windows, OnAConsoleToolLinesShowJapaneseNamesAsVarnexDoes) {
    using UnixName = char*(__cdecl*)(const wchar_t*);
    const auto unix_name =
        reinterpret_cast<UnixName>(::GetProcAddress(::GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name"));
    const char* wine = std::getenv("WINE64");
    const std::string wine64 = wine != nullptr && *wine != '\0' ? wine : "/usr/lib/wine/wine64";
    const std::string host = "Z:/bin/sh";
    if (unix_name == nullptr || ::GetFileAttributesW(L"Z:/usr/bin/script") == INVALID_FILE_ATTRIBUTES ||
        ::GetFileAttributesW(win32::widen("Z:" + wine64).c_str()) == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "needs wine, with script(1) and " << wine64 << " on the host";
    ScratchDir dir;
    DataFileWriter w;
    w.add("PAL", "PAL", palette_block());
    w.add("\x83\x5e\x83\x43\x83\x67\x83\x8b", "TXT", plain_data(5));  // タイトル
    w.write(dir / "MAIN.DAT", dir / "MAIN.IDX");
    fs::create_directory(wide_path(dir, L"out"));
    char* unix_dir = unix_name(win32::widen(dir.path()).c_str());
    ASSERT_NE(unix_dir, nullptr);
    const std::string here = unix_dir;
    ::HeapFree(::GetProcessHeap(), 0, unix_dir);

    const auto on_console = [&](const std::string& binary, const std::string& words) {
        const std::string shell = "cd '" + here + "' && script -qec '" + wine64 + " " + binary + " " + words +
                                  "' /dev/null >console.part 2>&1; mv console.part console.txt";
        run_program(host, {"-c", shell}, dir.path(), {"LC_ALL=C.UTF-8"});
        const fs::path done = wide_path(dir, L"console.txt");
        for (int k = 0; k < 600 && !fs::exists(done); ++k) ::Sleep(100);
        const Bytes seen = read_wide(done);
        fs::remove(done);
        return std::string(seen.begin(), seen.end());
    };
    const std::string name = "\u30bf\u30a4\u30c8\u30eb.TXT";
    const std::string listed = on_console(tool_binary(), "list MAIN.DAT");
    EXPECT_NE(listed.find("stored           5  " + name), std::string::npos) << listed;
    // The JSON is UTF-8 text, converted from UTF-8.
    const std::string document = on_console(tool_binary(), "list --json MAIN.DAT");
    EXPECT_NE(document.find("\"name\": \"" + name + "\""), std::string::npos) << document;
    const std::string converted = on_console(varnex_binary(), "MAIN.DAT out");
    EXPECT_NE(converted.find(name + "    5"), std::string::npos) << converted;
}

}  // namespace
}  // namespace varnex::test
