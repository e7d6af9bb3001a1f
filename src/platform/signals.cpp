#include "platform/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace varnex {
namespace {

// Every signal whose default action ends the process and that a handler may
// catch. SIGTSTP stops it and is handled on its own.
constexpr int kFatalSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,   SIGPIPE, SIGALRM, SIGUSR1,
                                 SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGPOLL, SIGSYS,
                                 SIGTRAP, SIGABRT};

volatile sig_atomic_t g_temp_fd = -1;
const char* volatile g_temp_name = nullptr;

volatile sig_atomic_t g_terminal_guarded = 0;
struct termios g_saved_terminal;
struct termios g_raw_terminal;

bool g_installed = false;

void undo() {
    if (g_temp_name != nullptr && g_temp_fd >= 0) ::unlinkat(g_temp_fd, g_temp_name, 0);
    if (g_terminal_guarded) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_terminal);
}

void on_fatal_signal(int sig) {
    undo();
    ::signal(sig, SIG_DFL);
    ::raise(sig);  // delivered when the handler returns, with the default action
}

void on_stop_signal(int sig) {
    const int saved_errno = errno;
    if (g_terminal_guarded) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_terminal);
    ::signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::raise(sig);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);  // stops here until continued
    struct sigaction sa = {};
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(sig, &sa, nullptr);
    if (g_terminal_guarded) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_raw_terminal);
    errno = saved_errno;
}

void on_continue(int) {
    const int saved_errno = errno;
    if (g_terminal_guarded) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_raw_terminal);
    errno = saved_errno;
}

void handle(int sig, void (*handler)(int)) {
    // Only a signal left to its default action is taken over: one ignored
    // by whoever started the process stays ignored, and one that the host
    // program handles (a test harness, a fuzzer) keeps its handler.
    struct sigaction old;
    if (::sigaction(sig, nullptr, &old) != 0) return;
    if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) return;
    struct sigaction sa = {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    for (int s : kFatalSignals) sigaddset(&sa.sa_mask, s);
    ::sigaction(sig, &sa, nullptr);
}

}  // namespace

void install_cleanup_handlers() {
    if (g_installed) return;
    g_installed = true;
    for (int sig : kFatalSignals)
        if (sig != SIGABRT && sig != SIGTRAP && sig != SIGSYS) handle(sig, on_fatal_signal);
    handle(SIGTSTP, on_stop_signal);
    handle(SIGCONT, on_continue);
}

void guard_temporary(int dir_fd, const char* name) {
    g_temp_name = nullptr;
    g_temp_fd = dir_fd;
    g_temp_name = name;
}

void release_temporary() {
    g_temp_name = nullptr;
    g_temp_fd = -1;
}

void guard_terminal(const struct termios* saved, const struct termios* raw) {
    if (saved == nullptr) {
        g_terminal_guarded = 0;
        return;
    }
    g_saved_terminal = *saved;
    g_raw_terminal = *raw;
    g_terminal_guarded = 1;
}

}  // namespace varnex
