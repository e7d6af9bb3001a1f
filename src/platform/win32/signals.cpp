// Windows: no signals end a console program here, but the console's control
// events do (Ctrl-C, Ctrl-Break, closing the window, logging off, shutting
// down). The handler runs on a thread of its own while the program goes on,
// so it may undo with ordinary calls: it removes the temporary file, has
// the keyboard put the console input mode back, and lets the default handler
// end the process.
#include "platform/signals.h"

#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/wide.h"

namespace varnex {
namespace {

// The temporary files' full paths as the output directory made them: a
// name alone does not say in which directory it lies.
std::mutex g_temp_lock;
std::vector<std::string> g_temp_paths;

// Held while the hook is changed or run, so that the keyboard's context
// outlives every call of it.
std::mutex g_terminal_lock;
TerminalHook g_terminal;
bool g_terminal_guarded = false;

bool g_installed = false;

BOOL WINAPI on_control_event(DWORD) {
    {
        const std::lock_guard<std::mutex> lock(g_temp_lock);
        for (const std::string& path : g_temp_paths) ::DeleteFileW(win32::widen(path).c_str());
    }
    {
        const std::lock_guard<std::mutex> lock(g_terminal_lock);
        if (g_terminal_guarded) g_terminal.restore(g_terminal.context);
    }
    return FALSE;  // the next handler, finally the default one, ends the process
}

}  // namespace

void install_cleanup_handlers() {
    if (g_installed) return;
    g_installed = true;
    ::SetConsoleCtrlHandler(on_control_event, TRUE);
}

void guard_temporary(int, const char* path) {
    const std::lock_guard<std::mutex> lock(g_temp_lock);
    g_temp_paths.emplace_back(path);
}

void release_temporary(const char* path) {
    const std::lock_guard<std::mutex> lock(g_temp_lock);
    std::erase(g_temp_paths, std::string(path));
}

// A console event is taken on a thread of its own and ends the process by
// the default handler; it cannot be held off, so a run of renames is only
// as whole as the file system makes it.
FatalSignalsHeld::FatalSignalsHeld() = default;
FatalSignalsHeld::~FatalSignalsHeld() = default;

void guard_terminal(const TerminalHook& hook) {
    const std::lock_guard<std::mutex> lock(g_terminal_lock);
    g_terminal = hook;
    g_terminal_guarded = true;
}

void release_terminal() {
    const std::lock_guard<std::mutex> lock(g_terminal_lock);
    g_terminal_guarded = false;
}

}  // namespace varnex
