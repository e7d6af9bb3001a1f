#include "base/path_rule.h"

#include <gtest/gtest.h>

#include <string>

namespace varnex {
namespace {

TEST(SplitPath, TakesDriveDirectoryBaseAndExtension) {
    const std::string deep = std::string(300, 'D') + "\\" + std::string(200, 'E') + "/";
    struct Case {
        std::string path, drive, directory, base, extension;
    } cases[] = {
        {"", "", "", "", ""},
        {"A:\\DIR\\FILE.EXT", "A:", "\\DIR\\", "FILE", ".EXT"},
        {"X.DATA", "", "", "X", ".DAT"},
        {"LONGFILENAME.AGKQ", "", "", "LONGFILE", ".AGK"},
        {"   c:stage.bgk", "c:", "", "stage", ".bgk"},  // leading spaces skipped
        {" A B.C", "", "", "A B", ".C"},
        {"C:", "C:", "", "", ""},
        {"AB:", "", "", "AB:", ""},                     // a colon elsewhere is no drive
        {"1:X.AGK", "1:", "", "X", ".AGK"},
        {"a/b\\c.d", "", "a/b\\", "c", ".d"},
        {"OUT/", "", "OUT/", "", ""},
        {"DIR.X\\FILE", "", "DIR.X\\", "FILE", ""},    // a full stop in the directory is no extension
        {"A.B.C", "", "", "A.B", ".C"},
        {".PROFILE", "", "", "", ".PRO"},
        {"..\\X", "", "..\\", "X", ""},
        {"NAME.", "", "", "NAME", "."},
        // The second byte of 0x95 0x5C is a backslash but no separator.
        {"\x95\x5C.DAT", "", "", "\x95\x5C", ".DAT"},
        {"D\\\x95\x5C\\F.DAT", "", "D\\\x95\x5C\\", "F", ".DAT"},
        {"\x81\x81\\F", "", "\x81\x81\\", "F", ""},  // a backslash after a whole character separates
        // UTF-8 bytes pair up now and then as Shift-JIS, never with a slash.
        {"~/画像/MAIN.DAT", "", "~/画像/", "MAIN", ".DAT"},
        {"/home/ユーザー/写真/背景画像.sgd", "", "/home/ユーザー/写真/", "背景\xE7\x94", ".sgd"},
        // No window on the length and no cut of the directory.
        {deep + "LAST.AGK", "", deep, "LAST", ".AGK"},
    };
    for (const Case& c : cases) {
        const PathParts p = split_path(c.path);
        EXPECT_EQ(p.drive, c.drive) << c.path;
        EXPECT_EQ(p.directory, c.directory) << c.path;
        EXPECT_EQ(p.base, c.base) << c.path;
        EXPECT_EQ(p.extension, c.extension) << c.path;
    }
}

TEST(UpperAscii, ChangesOnlyTheBytesAToZ) {
    EXPECT_EQ(upper_ascii("abc xyz`{@[Z09.agk"), "ABC XYZ`{@[Z09.AGK");
    EXPECT_EQ(upper_ascii("\x82\xA0\xE0\xFC"), "\x82\xA0\xE0\xFC");
    // Bytes, not characters: a second byte in a to z changes too.
    EXPECT_EQ(upper_ascii("\x83\x61"), "\x83\x41");
    EXPECT_EQ(upper_ascii(""), "");
}

}  // namespace
}  // namespace varnex

namespace varnex {
namespace {

// The file's own name, whole, and what stands before it; a 0x5C second
// byte of a Shift-JIS character separates nothing.
TEST(FileNamePart, IsTheLastComponentWholeAndTheRestBeforeIt) {
    struct Case {
        std::string path;
        TextMode text;
        std::string name;
    } cases[] = {
        {"C:\\DATA\\STAGE.BGK", TextMode::bytes, "STAGE.BGK"},
        {"d/sub/LONGBASENAME.DATA", TextMode::bytes, "LONGBASENAME.DATA"},
        {"A:CG.AGK", TextMode::bytes, "CG.AGK"},
        {"dir/\x95\x5C.TXT", TextMode::bytes, "\x95\x5C.TXT"},
        {"dir/\x95\x5C.TXT", TextMode::utf8, ".TXT"},
        {"dir/", TextMode::bytes, ""},
        {"NAME", TextMode::bytes, "NAME"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(file_name_part(c.path, c.text), c.name);
        EXPECT_EQ(std::string(directory_part(c.path, c.text)) + c.name, c.path);
    }
}

}  // namespace
}  // namespace varnex
