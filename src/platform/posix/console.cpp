#include "platform/console.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/stdout_errors.h"

namespace varnex {

void console_start() {
    stdout_errors_reset();
    if (::fcntl(STDOUT_FILENO, F_GETFD) == -1 && errno == EBADF) {
        note_stdout_failure();
        // The lowest free descriptor: standard input's first when that was
        // closed too (it then reads as its end, as a closed one does).
        if (::open("/dev/null", O_RDONLY) == STDIN_FILENO) ::open("/dev/null", O_RDONLY);
    }
    if (::isatty(STDOUT_FILENO)) std::setvbuf(stdout, nullptr, _IONBF, 0);
}

void console_out(std::string_view bytes) {
    if (!bytes.empty()) write_stdout(bytes);
}

void console_out_utf8(std::string_view text) { console_out(text); }

void console_err(std::string_view bytes) {
    flush_stdout();
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
}

}  // namespace varnex
