#include "platform/console.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace varnex {
namespace {

int g_out_error = 0;

void note_out_failure() {
    if (g_out_error == 0) g_out_error = errno != 0 ? errno : EIO;
}

void flush_out() {
    errno = 0;
    if (std::fflush(stdout) != 0) note_out_failure();
}

}  // namespace

void console_start() {
    g_out_error = 0;
    std::clearerr(stdout);
    if (::fcntl(STDOUT_FILENO, F_GETFD) == -1 && errno == EBADF) {
        g_out_error = EBADF;
        // The lowest free descriptor: standard input's first when that was
        // closed too (it then reads as its end, as a closed one does).
        if (::open("/dev/null", O_RDONLY) == STDIN_FILENO) ::open("/dev/null", O_RDONLY);
    }
    if (::isatty(STDOUT_FILENO)) std::setvbuf(stdout, nullptr, _IONBF, 0);
}

void console_out(std::string_view bytes) {
    if (bytes.empty()) return;
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) note_out_failure();
}

void console_out_utf8(std::string_view text) { console_out(text); }

void console_flush() { flush_out(); }

void console_err(std::string_view bytes) {
    flush_out();
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
}

int console_finish() {
    flush_out();
    // A stream that failed earlier keeps its error flag; its number is
    // the one noted then.
    if (std::ferror(stdout) && g_out_error == 0) g_out_error = EIO;
    return g_out_error;
}

}  // namespace varnex
