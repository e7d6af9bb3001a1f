/*
 * Takes a single key from standard input, switching a terminal to raw input only for the wait and
 * the read. The saved settings and the raw flag are globals because the signal handler must reach
 * them to put the terminal back.
 */
#include "platform/keyboard.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace varnex {
namespace {

struct termios g_saved;
volatile sig_atomic_t g_raw = 0;

constexpr int kRestoreSignals[] = {SIGTERM, SIGHUP, SIGQUIT};
struct sigaction g_old_actions[3];

void restore_terminal() {
    if (g_raw) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
        g_raw = 0;
    }
}

// Puts the terminal back, then lets the signal end the process as it would have.
void on_fatal_signal(int sig) {
    // The signal is blocked while its handler runs, so the raised one takes its default action
    // once the handler returns.
    restore_terminal();
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

void install_handlers() {
    struct sigaction sa = {};
    sa.sa_handler = on_fatal_signal;
    sigemptyset(&sa.sa_mask);
    for (int i = 0; i < 3; ++i) ::sigaction(kRestoreSignals[i], &sa, &g_old_actions[i]);
}

void remove_handlers() {
    for (int i = 0; i < 3; ++i) ::sigaction(kRestoreSignals[i], &g_old_actions[i], nullptr);
}

// Blocks until standard input is readable (a key, end of input or an error).
void wait_readable() {
    struct pollfd p = {STDIN_FILENO, POLLIN, 0};
    while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
}

// The unsigned byte keeps 0xFF as 255, apart from the -1 for end of input or an error.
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

int wait_and_read_key(void (*on_ready)()) {
    if (!::isatty(STDIN_FILENO)) {
        wait_readable();
        if (on_ready) on_ready();
        return read_one_byte();
    }

    if (::tcgetattr(STDIN_FILENO, &g_saved) != 0) return -1;
    struct termios raw = g_saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
    // Without ICRNL, Enter arrives as 13 rather than 10.
    raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;

    install_handlers();
    // Handlers and flag come before the switch, so a signal arriving right after tcsetattr still
    // restores the terminal.
    g_raw = 1;
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) {
        g_raw = 0;
        remove_handlers();
        return -1;
    }
    wait_readable();
    if (on_ready) on_ready();
    const int key = read_one_byte();
    restore_terminal();
    remove_handlers();
    return key;
}

}  // namespace varnex
