// What a signal that ends the process must undo first: a temporary output
// file that is not complete, and a terminal left in the prompt's mode. The
// handlers do that and then let the signal take its default action, so that
// the caller still sees the process end by the signal.
#pragma once
#ifdef _WIN32
// No terminal settings on Windows: the console's input mode is guarded by
// the Windows variant of this layer (win32/console_guard.h).
struct termios;
#else
#include <termios.h>
#endif

namespace varnex {

// Handlers for SIGINT, SIGTERM, SIGHUP and SIGQUIT (and the other signals
// whose default action ends the process), installed once, for the signals
// that still have their default action.
void install_cleanup_handlers();

// The temporary file being written, by its directory descriptor and name
// (the name must stay valid until released); removed by a fatal signal.
void guard_temporary(int dir_fd, const char* name);
void release_temporary();

// While the prompt waits, the terminal's settings to put back (saved) and
// the prompt's own (raw), applied again after the process was stopped and
// continued. Null releases them.
void guard_terminal(const struct termios* saved, const struct termios* raw);

}  // namespace varnex
