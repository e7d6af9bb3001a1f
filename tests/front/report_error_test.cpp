#include "front/report_error.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "front/messages.h"
#include "support/scratch.h"

namespace varnex::test {
namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

TEST(ReportError, ExpandsEveryErrorTextAndFormatsTheArguments) {
    struct Case {
        const char* format;
        std::string line;
    } cases[] = {
        {"plain", "varnex: plain\n"},
        {"%m", "varnex: No such file or directory\n"},
        {"%s: %m", "varnex: A:\\WORK\\FOO.AGK: No such file or directory\n"},
        {"%m / %m", "varnex: No such file or directory / No such file or directory\n"},
        {"%s: %m (%ld)", "varnex: A:\\WORK\\FOO.AGK: No such file or directory (70000)\n"},
        {"100%", "varnex: 100%\n"},  // a lone last per-cent sign is copied
        {"%%", "varnex: %\n"},
        {"a%%%", "varnex: a%%\n"},
        {"m%", "varnex: m%\n"},
    };
    for (const Case& c : cases) {
        CaptureStderr();
        errno = ENOENT;
        report_error(c.format, "A:\\WORK\\FOO.AGK", 70000L);
        EXPECT_EQ(GetCapturedStderr(), c.line) << c.format;
    }
}

TEST(ReportError, TextBelongsToTheErrorNumberAtTheCall) {
    CaptureStderr();
    errno = EISDIR;
    report_error("%s: %s (%ld) %m", "OUT\\X", "write", -5L);
    EXPECT_EQ(GetCapturedStderr(), "varnex: OUT\\X: write (-5) Is a directory\n");
}

// No byte of a double-byte character is a per-cent sign, so Shift-JIS
// messages pass through whole, and so do Shift-JIS arguments.
TEST(ReportError, CopiesShiftJisBytesUnchanged) {
    CaptureStderr();
    report_error(msg::unsafe_name.sjis, "\x95\x5C\x83\x65.SGD");
    EXPECT_EQ(GetCapturedStderr(), "varnex: " + sjis("出力ファイル名が不正です(表テ.SGD)") + "\n");
    CaptureStderr();
    report_error(msg::space_unknown.sjis);
    EXPECT_EQ(GetCapturedStderr(), "varnex: " + std::string(msg::space_unknown.sjis) + "\n");
}

// A log that takes both streams must show what was printed before the
// diagnostic in front of it, even when standard output is buffered.
TEST(ReportError, FlushesStandardOutputFirst) {
    ScratchDir dir;
    const std::string log = dir / "log";
    std::fflush(stdout);
    const int saved_out = ::dup(STDOUT_FILENO);
    const int saved_err = ::dup(STDERR_FILENO);
    FILE* f = std::fopen(log.c_str(), "w");
    ASSERT_NE(f, nullptr);
    ::dup2(::fileno(f), STDOUT_FILENO);
    ::dup2(::fileno(f), STDERR_FILENO);
    std::fclose(f);

    char buffer[BUFSIZ];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    std::fputs("ASTAQ012        300", stdout);  // no newline: still in the buffer
    report_error("%s", "late");
    std::fputs("after\n", stdout);
    std::fflush(stdout);
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);

    ::dup2(saved_out, STDOUT_FILENO);
    ::dup2(saved_err, STDERR_FILENO);
    ::close(saved_out);
    ::close(saved_err);

    std::string text;
    if (FILE* in = std::fopen(log.c_str(), "r")) {
        for (int c; (c = std::fgetc(in)) != EOF;) text += static_cast<char>(c);
        std::fclose(in);
    }
    EXPECT_EQ(text, "ASTAQ012        300varnex: late\nafter\n");
}

}  // namespace
}  // namespace varnex::test
