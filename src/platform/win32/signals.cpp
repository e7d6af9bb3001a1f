// Windows: no signals end a console program here, but the console's control
// events do (Ctrl-C, Ctrl-Break, closing the window, logging off, shutting
// down). The handler runs on a thread of its own while the program goes on,
// so it may undo with ordinary calls: it removes the temporary file, puts
// the console input mode back, and lets the default handler end the
// process.
#include "platform/signals.h"

#include <windows.h>

#include <atomic>
#include <string>

#include "platform/win32/console_guard.h"
#include "platform/win32/wide.h"

namespace varnex {
namespace {

// The temporary file's full path as the output directory made it: its name
// alone does not say in which directory it lies.
std::atomic<const char*> g_temp_path{nullptr};

std::atomic<HANDLE> g_input{nullptr};
std::atomic<DWORD> g_saved_mode{0};

bool g_installed = false;

BOOL WINAPI on_control_event(DWORD) {
    if (const char* path = g_temp_path.load()) ::DeleteFileW(win32::widen(path).c_str());
    if (const HANDLE input = g_input.load()) ::SetConsoleMode(input, g_saved_mode.load());
    return FALSE;  // the next handler, finally the default one, ends the process
}

}  // namespace

void install_cleanup_handlers() {
    if (g_installed) return;
    g_installed = true;
    ::SetConsoleCtrlHandler(on_control_event, TRUE);
}

void guard_temporary(int, const char* path) { g_temp_path.store(path); }

void release_temporary() { g_temp_path.store(nullptr); }

void guard_terminal(const struct termios*, const struct termios*) {}

namespace win32 {

void guard_console_input(void* input, unsigned long saved_mode) {
    g_saved_mode.store(saved_mode);
    g_input.store(input);
}

void release_console_input() { g_input.store(nullptr); }

}  // namespace win32
}  // namespace varnex
