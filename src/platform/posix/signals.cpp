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

// The guarded temporary files, a fixed table that any thread claims a slot
// of with atomics and the handler reads without a lock (it may interrupt a
// thread in the middle of a claim, and other threads go on while it runs).
// A slot is free, being filled or emptied by the thread that claimed it, or
// guarded; its generation changes on every claim and release, so that the
// handler, which copies the name out first, unlinks only a name that stood
// whole in a guarded slot. Names are short (".varnex-" and 20 letters and
// digits, or a directory's text before them on Windows).
enum : int { kFree = 0, kBusy = 1, kGuarded = 2 };
struct GuardedTemporary {
    std::atomic<int> state{kFree};
    std::atomic<unsigned> generation{0};
    std::atomic<int> dir_fd{-1};
    std::atomic<char> name[64] = {};
};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<char>::is_always_lock_free &&
              std::atomic<unsigned>::is_always_lock_free);
GuardedTemporary g_temporaries[kGuardedTemporaries];
// Counts the releases, for a claim that found every slot taken to wait on.
std::atomic<unsigned> g_releases{0};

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

// A slot claimed again while it was read is read again: its new name may
// already be made.
void remove_guarded(GuardedTemporary& t) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        const unsigned before = t.generation.load(std::memory_order_acquire);
        if (t.state.load(std::memory_order_acquire) != kGuarded) return;
        char name[sizeof t.name];
        for (size_t i = 0; i < sizeof name; ++i) name[i] = t.name[i].load(std::memory_order_relaxed);
        name[sizeof name - 1] = '\0';
        const int dir_fd = t.dir_fd.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (t.generation.load(std::memory_order_relaxed) != before) continue;
        ::unlinkat(dir_fd, name, 0);
        return;
    }
}

void undo() {
    const int saved_errno = errno;
    for (GuardedTemporary& t : g_temporaries) remove_guarded(t);
    restore_terminal();
    errno = saved_errno;
}

bool same_name(const GuardedTemporary& t, const char* name) {
    for (size_t i = 0; i < sizeof t.name; ++i) {
        const char c = t.name[i].load(std::memory_order_relaxed);
        if (c != name[i]) return false;
        if (c == '\0') return true;
    }
    return false;
}

void on_fatal_signal(int sig) {
    undo();
    ::signal(sig, SIG_DFL);
    ::raise(sig);  // delivered when the handler returns, with the default action
}

// SIGXFSZ that a write of this process raised on reaching the file size
// limit: the write fails with EFBIG and is reported as any failed write, as
// on a disk that fills up. The kernel sends it as from the process itself;
// sent by another process, it ends this one as the other signals do.
void on_file_size_signal(int sig, siginfo_t* info, void*) {
    if (info != nullptr && info->si_code == SI_USER && info->si_pid == ::getpid()) return;
    on_fatal_signal(sig);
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

// sa: the handler and its flags.
void take_over(int sig, struct sigaction sa) {
    // Only a signal left to its default action is taken over: one ignored
    // by whoever started the process stays ignored, and one that the host
    // program handles (a test harness, a fuzzer) keeps its handler.
    struct sigaction old;
    if (::sigaction(sig, nullptr, &old) != 0) return;
    if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) return;
    sigemptyset(&sa.sa_mask);
    for (int s : kFatalSignals) sigaddset(&sa.sa_mask, s);
    ::sigaction(sig, &sa, nullptr);
}

void handle(int sig, void (*handler)(int)) {
    struct sigaction sa = {};
    sa.sa_handler = handler;
    take_over(sig, sa);
}

void handle(int sig, void (*handler)(int, siginfo_t*, void*)) {
    struct sigaction sa = {};
    sa.sa_sigaction = handler;
    sa.sa_flags = SA_SIGINFO;
    take_over(sig, sa);
}

}  // namespace

void install_cleanup_handlers() {
    if (g_installed) return;
    g_installed = true;
    for (int sig : kFatalSignals)
        if (sig != SIGABRT && sig != SIGTRAP && sig != SIGSYS && sig != SIGXFSZ) handle(sig, on_fatal_signal);
    handle(SIGXFSZ, on_file_size_signal);
    handle(SIGTSTP, on_stop_signal);
    handle(SIGCONT, on_continue);
}

// A full table makes the claim wait for a release: the file is never made
// unguarded.
void guard_temporary(int dir_fd, const char* name) {
    for (;;) {
        const unsigned seen = g_releases.load(std::memory_order_acquire);
        for (GuardedTemporary& t : g_temporaries) {
            int expected = kFree;
            if (!t.state.compare_exchange_strong(expected, kBusy, std::memory_order_acquire)) continue;
            t.generation.fetch_add(1, std::memory_order_acq_rel);
            t.dir_fd.store(dir_fd, std::memory_order_relaxed);
            size_t i = 0;
            for (; i + 1 < sizeof t.name && name[i] != '\0'; ++i) t.name[i].store(name[i], std::memory_order_relaxed);
            t.name[i].store('\0', std::memory_order_relaxed);
            t.state.store(kGuarded, std::memory_order_release);
            return;
        }
        g_releases.wait(seen, std::memory_order_acquire);
    }
}

// Only the thread that guarded a name releases it, and names are never
// guarded twice at once, so a guarded slot of this name is the caller's.
void release_temporary(const char* name) {
    for (GuardedTemporary& t : g_temporaries) {
        if (t.state.load(std::memory_order_acquire) != kGuarded || !same_name(t, name)) continue;
        int expected = kGuarded;
        if (!t.state.compare_exchange_strong(expected, kBusy, std::memory_order_acq_rel)) continue;
        t.generation.fetch_add(1, std::memory_order_acq_rel);
        t.state.store(kFree, std::memory_order_release);
        g_releases.fetch_add(1, std::memory_order_release);
        g_releases.notify_all();
        return;
    }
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
