// Windows: both streams in binary mode, so that a line ends in LF alone as
// the DOS tool's did in a file. A stream that is a console (GetConsoleMode
// says so; _isatty is true for NUL too) gets its text converted from CP932
// and written with WriteConsoleW, one call per line, so that it reads right
// whatever the console's code page; a redirected stream gets the bytes.
#include "platform/console.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>

#include "platform/stdout_errors.h"
#include "platform/win32/wide.h"

namespace varnex {
namespace {

HANDLE g_out_console = nullptr;
HANDLE g_err_console = nullptr;

HANDLE console_of(DWORD which) {
    const HANDLE h = ::GetStdHandle(which);
    DWORD mode;
    return h != nullptr && h != INVALID_HANDLE_VALUE && ::GetConsoleMode(h, &mode) ? h : nullptr;
}

// The bytes (CP932, or UTF-8 when utf8) as UTF-16, line by line (each line
// with its LF); false when the console refuses one.
bool write_console(HANDLE console, std::string_view bytes, bool utf8 = false) {
    while (!bytes.empty()) {
        const size_t end = bytes.find('\n');
        const size_t n = end == std::string_view::npos ? bytes.size() : end + 1;
        const std::wstring line = win32::widen(bytes.substr(0, n), utf8 ? TextMode::utf8 : TextMode::bytes);
        DWORD written = 0;
        if (!line.empty() && !::WriteConsoleW(console, line.data(), static_cast<DWORD>(line.size()), &written, nullptr)) {
            win32::fail_from_last_error();
            return false;
        }
        bytes.remove_prefix(n);
    }
    return true;
}

void out(std::string_view bytes, bool utf8) {
    if (bytes.empty()) return;
    if (g_out_console == nullptr) {
        write_stdout(bytes);
        return;
    }
    errno = 0;
    if (!write_console(g_out_console, bytes, utf8)) note_stdout_failure();
}

}  // namespace

void console_start() {
    stdout_errors_reset();
    std::fflush(stdout);
    std::fflush(stderr);
    ::_setmode(_fileno(stdout), _O_BINARY);
    ::_setmode(_fileno(stderr), _O_BINARY);
    g_out_console = console_of(STD_OUTPUT_HANDLE);
    g_err_console = console_of(STD_ERROR_HANDLE);
}

void console_out(std::string_view bytes) { out(bytes, false); }

void console_out_utf8(std::string_view text) { out(text, true); }

void console_err(std::string_view bytes) {
    flush_stdout();
    if (g_err_console != nullptr) {
        write_console(g_err_console, bytes);
        return;
    }
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
}

}  // namespace varnex
