#include "diagnostics/reporter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "diagnostics/messages.h"
#include "support/scratch.h"

namespace varnex::test {
namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

std::string reported(void (*how)(Reporter&)) {
    ConsoleReporter reporter;
    CaptureStderr();
    how(reporter);
    return GetCapturedStderr();
}

TEST(Reporter, EachFormOfADiagnosticMakesItsLine) {
    struct Case {
        const char* name;
        void (*how)(Reporter&);
        std::string line;
    } cases[] = {
        {"fixed text", [](Reporter& r) { report(r, msg::space_unknown); },
         "varnex: " + std::string(msg::space_unknown.sjis) + "\n"},
        {"with a name", [](Reporter& r) { report(r, msg::open_failed, "A:\\WORK\\FOO.AGK"); },
         "varnex: " + sjis("ファイルのオープンに失敗しました(A:\\WORK\\FOO.AGK)") + "\n"},
        {"system error", [](Reporter& r) { report_system_error(r, "A:\\WORK\\FOO.AGK", ENOENT); },
         "varnex: A:\\WORK\\FOO.AGK: No such file or directory\n"},
        {"short write", [](Reporter& r) { report_short_write(r, "OUT\\X", 70000); },
         "varnex: OUT\\X: write (70000)\n"},
        // A per-cent sign in a name is no conversion.
        {"per-cent sign", [](Reporter& r) { report(r, msg::unsafe_name, "100%s%m"); },
         "varnex: " + sjis("出力ファイル名が不正です(100%s%m)") + "\n"},
        // Control bytes never reach the terminal.
        {"control bytes", [](Reporter& r) { report_system_error(r, "A\x1b[2J", EISDIR); },
         "varnex: A?[2J: Is a directory\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(reported(c.how), c.line) << c.name;
}

// No byte of a double-byte character is a per-cent sign, so Shift-JIS
// messages pass through whole, and so do Shift-JIS names.
TEST(Reporter, CopiesShiftJisBytesUnchanged) {
    EXPECT_EQ(reported([](Reporter& r) { report(r, msg::unsafe_name, "\x95\x5C\x83\x65.SGD"); }),
              "varnex: " + sjis("出力ファイル名が不正です(表テ.SGD)") + "\n");
}

TEST(Reporter, NoticesGoToStandardOutputAsLines) {
    ConsoleReporter reporter;
    testing::internal::CaptureStdout();
    reporter.notice(msg::no_palette);
    reporter.prompt(msg::swap_ask);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              std::string(msg::no_palette.sjis) + "\n" + msg::swap_ask.sjis);
}

// POSIX only: under wine, what the C runtime writes to standard error after
// dup2 onto its descriptor does not reach the file (the diagnostic is lost),
// so the Windows build cannot observe the order this way.
#ifndef _WIN32
// A log that takes both streams must show what was printed before the
// diagnostic in front of it, even when standard output is buffered.
TEST(Reporter, FlushesStandardOutputFirst) {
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
    ConsoleReporter reporter;
    report(reporter, msg::open_failed, "late");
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
    EXPECT_EQ(text, "ASTAQ012        300varnex: " + sjis("ファイルのオープンに失敗しました(late)") + "\nafter\n");
}
#endif

}  // namespace
}  // namespace varnex::test
