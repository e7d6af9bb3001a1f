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

}  // namespace

int wait_and_read_key(void (*on_ready)(void* context), void* context) {
    if (!::isatty(STDIN_FILENO)) {
        wait_readable();
        if (on_ready) on_ready(context);
        return read_one_byte();
    }

    struct termios saved;
    if (::tcgetattr(STDIN_FILENO, &saved) != 0) return -1;
    struct termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
    raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;

    // Guarded before the change: a signal right after it finds the settings
    // to put back.
    install_cleanup_handlers();
    guard_terminal(&saved, &raw);
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) {
        guard_terminal(nullptr, nullptr);
        return -1;
    }
    wait_readable();
    if (on_ready) on_ready(context);
    const int key = read_one_byte();
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    guard_terminal(nullptr, nullptr);
    return key;
}

}  // namespace varnex
