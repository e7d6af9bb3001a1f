#include "platform/keyboard.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/signals.h"

namespace varnex {
namespace {

// Blocks until standard input is readable (a key, end of input or an error).
void wait_readable() {
    struct pollfd p = {STDIN_FILENO, POLLIN, 0};
    while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
}

int read_one_byte() {
    unsigned char c;
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n == 1) return c;
        if (n < 0 && errno == EINTR) continue;
        return -1;
    }
}

// The terminal's settings to put back, and the prompt's own.
struct TerminalModes {
    struct termios saved;
    struct termios raw;
};

// tcsetattr is safe in a signal handler.
void restore_saved(void* modes) { ::tcsetattr(STDIN_FILENO, TCSANOW, &static_cast<TerminalModes*>(modes)->saved); }

void reapply_raw(void* modes) { ::tcsetattr(STDIN_FILENO, TCSANOW, &static_cast<TerminalModes*>(modes)->raw); }

}  // namespace

int wait_and_read_key(void (*on_ready)(void* context), void* context) {
    if (!::isatty(STDIN_FILENO)) {
        wait_readable();
        if (on_ready) on_ready(context);
        return read_one_byte();
    }

    TerminalModes modes;
    if (::tcgetattr(STDIN_FILENO, &modes.saved) != 0) return -1;
    modes.raw = modes.saved;
    modes.raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
    modes.raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL));
    modes.raw.c_cc[VMIN] = 1;
    modes.raw.c_cc[VTIME] = 0;

    // Guarded before the change: a signal right after it finds the settings
    // to put back.
    install_cleanup_handlers();
    guard_terminal(TerminalHook{restore_saved, reapply_raw, &modes});
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &modes.raw) != 0) {
        release_terminal();
        return -1;
    }
    wait_readable();
    if (on_ready) on_ready(context);
    const int key = read_one_byte();
    ::tcsetattr(STDIN_FILENO, TCSANOW, &modes.saved);
    release_terminal();
    return key;
}

}  // namespace varnex
