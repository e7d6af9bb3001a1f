// What a signal that ends the process must undo first: a temporary output
// file that is not complete, and a terminal left in the prompt's mode. The
// handlers do that and then let the signal take its default action, so that
// the caller still sees the process end by the signal.
#pragma once

namespace varnex {

// Handlers for SIGINT, SIGTERM, SIGHUP and SIGQUIT (and the other signals
// whose default action ends the process), installed once, for the signals
// that still have their default action. SIGXFSZ that a write of the process
// raises at the file size limit does not end it: the write fails with EFBIG
// and is reported as any failed write.
void install_cleanup_handlers();

// A temporary file being written, by its directory descriptor and name,
// removed by a fatal signal until it is released by the same name. Several
// may be guarded at once, from any threads (the outputs of one pack, the
// containers of one unpack); the name is copied. On POSIX hosts the guards
// are a table of kGuardedTemporaries slots: with every slot taken, a guard
// waits until another thread releases one.
inline constexpr int kGuardedTemporaries = 64;
void guard_temporary(int dir_fd, const char* name);
void release_temporary(const char* name);

// While one is held, the signals that the handlers take (and those ignored
// or handled by whoever started the process) wait: a run of renames that
// must all happen is not cut between two of them. Such a signal is taken
// when the last hold ends.
class FatalSignalsHeld {
public:
    FatalSignalsHeld();
    ~FatalSignalsHeld();
    FatalSignalsHeld(const FatalSignalsHeld&) = delete;
    FatalSignalsHeld& operator=(const FatalSignalsHeld&) = delete;
};

// A terminal that the prompt put in a mode of its own, as the host's
// keyboard knows it: restore(context) puts the terminal's settings back when
// a signal (a console event) ends or stops the process, reapply(context)
// puts the prompt's mode back when a stopped process is continued (null
// where no process is stopped). Both run inside a signal handler or on the
// console's event thread: they make only calls that are safe there.
struct TerminalHook {
    void (*restore)(void* context) = nullptr;
    void (*reapply)(void* context) = nullptr;
    void* context = nullptr;
};

// While the prompt waits, the hook that undoes its mode; the context must
// live until release_terminal, which also waits for a restore in progress
// on another thread.
void guard_terminal(const TerminalHook& hook);
void release_terminal();

}  // namespace varnex
