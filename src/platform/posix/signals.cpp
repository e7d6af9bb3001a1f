#include "platform/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace varnex {
namespace {

// Every signal whose default action ends the process and that a handler may
// catch. SIGTSTP stops it and is handled on its own.
constexpr int kFatalSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,   SIGPIPE, SIGALRM, SIGUSR1,
                                 SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGPOLL, SIGSYS,
                                 SIGTRAP, SIGABRT};

// The guarded temporary files: a slot is filled before it is marked in use,
// so that the handler never reads half a name. Their names are short
// (".varnex-" and 20 letters and digits).
struct GuardedTemporary {
    volatile sig_atomic_t in_use = 0;
    int dir_fd = -1;
    char name[64] = {};
};
GuardedTemporary g_temporaries[8];

// Filled before it is marked guarded, as a temporary's slot is.
volatile sig_atomic_t g_terminal_guarded = 0;
TerminalHook g_terminal;

void restore_terminal() {
    if (g_terminal_guarded) g_terminal.restore(g_terminal.context);
}

void reapply_terminal() {
    if (g_terminal_guarded && g_terminal.reapply != nullptr) g_terminal.reapply(g_terminal.context);
}

bool g_installed = false;

void undo() {
    for (const GuardedTemporary& t : g_temporaries)
        if (t.in_use) ::unlinkat(t.dir_fd, t.name, 0);
    restore_terminal();
}

void on_fatal_signal(int sig) {
    undo();
    ::signal(sig, SIG_DFL);
    ::raise(sig);  // delivered when the handler returns, with the default action
}

void on_stop_signal(int sig) {
    const int saved_errno = errno;
    restore_terminal();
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
    reapply_terminal();
    errno = saved_errno;
}

void on_continue(int) {
    const int saved_errno = errno;
    reapply_terminal();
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
    for (GuardedTemporary& t : g_temporaries) {
        if (t.in_use) continue;
        t.dir_fd = dir_fd;
        std::strncpy(t.name, name, sizeof t.name - 1);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        t.in_use = 1;
        return;
    }
}

void release_temporary(const char* name) {
    for (GuardedTemporary& t : g_temporaries)
        if (t.in_use && std::strncmp(t.name, name, sizeof t.name - 1) == 0) t.in_use = 0;
}

namespace {

int g_holds = 0;
sigset_t g_before_hold;

}  // namespace

FatalSignalsHeld::FatalSignalsHeld() {
    if (g_holds++ > 0) return;
    sigset_t set;
    sigemptyset(&set);
    for (int s : kFatalSignals) sigaddset(&set, s);
    ::pthread_sigmask(SIG_BLOCK, &set, &g_before_hold);
}

FatalSignalsHeld::~FatalSignalsHeld() {
    if (--g_holds > 0) return;
    ::pthread_sigmask(SIG_SETMASK, &g_before_hold, nullptr);
}

void report_file_size_limit_as_error() { ::signal(SIGXFSZ, SIG_IGN); }

// Unmarked while it changes: a handler meanwhile finds no hook rather than
// half of one.
void guard_terminal(const TerminalHook& hook) {
    g_terminal_guarded = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    g_terminal = hook;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    g_terminal_guarded = 1;
}

void release_terminal() { g_terminal_guarded = 0; }

}  // namespace varnex
