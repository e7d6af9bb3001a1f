// What both hosts' consoles share: the failures of standard output, the
// first kept for the end of the run.
#include "platform/console.h"

#include <cerrno>
#include <cstdio>

#include "platform/stdout_errors.h"

namespace varnex {
namespace {

int g_out_error = 0;

}  // namespace

void stdout_errors_reset() {
    g_out_error = 0;
    std::clearerr(stdout);
}

void note_stdout_failure() {
    if (g_out_error == 0) g_out_error = errno != 0 ? errno : EIO;
}

void write_stdout(std::string_view bytes) {
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) note_stdout_failure();
}

void flush_stdout() {
    errno = 0;
    if (std::fflush(stdout) != 0) note_stdout_failure();
}

void console_flush() { flush_stdout(); }

int console_finish() {
    flush_stdout();
    // A stream that failed earlier keeps its error flag; its number is
    // the one noted then.
    if (std::ferror(stdout) && g_out_error == 0) g_out_error = EIO;
    return g_out_error;
}

}  // namespace varnex
