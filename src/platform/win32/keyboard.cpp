// Windows: on a console the key comes without echo and without Enter, and
// with processed input off Ctrl-C arrives as the code 3 instead of a control
// event. The mode is put back on every way out: here after the key, and by
// the control handler when Ctrl-Break or closing the console ends the
// process during the wait.
#include "platform/keyboard.h"

#include <windows.h>

#include "platform/signals.h"

namespace varnex {
namespace {

int read_one_byte(HANDLE input) {
    unsigned char c;
    DWORD n = 0;
    if (!::ReadFile(input, &c, 1, &n, nullptr) || n != 1) return -1;
    return c;
}

// One character typed on the console; a key beyond ASCII counts as its
// first CP932 byte, which no answer of the prompt is.
int read_console_key(HANDLE input) {
    for (;;) {
        wchar_t c;
        DWORD n = 0;
        if (!::ReadConsoleW(input, &c, 1, &n, nullptr)) return -1;
        if (n == 1) return c < 0x80 ? static_cast<int>(c) : 0x80;
    }
}

// The console input and its mode to put back.
struct ConsoleMode {
    HANDLE input;
    DWORD saved;
};

void restore_saved(void* mode) {
    const auto* m = static_cast<const ConsoleMode*>(mode);
    ::SetConsoleMode(m->input, m->saved);
}

}  // namespace

int wait_and_read_key(void (*on_ready)(void* context), void* context) {
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD saved;
    if (input == nullptr || input == INVALID_HANDLE_VALUE || !::GetConsoleMode(input, &saved)) {
        // A pipe or a file cannot be waited on without reading; taking the
        // byte first shows the same order of events.
        const int key = read_one_byte(input);
        if (on_ready) on_ready(context);
        return key;
    }
    const DWORD raw = saved & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT);
    install_cleanup_handlers();
    ConsoleMode mode{input, saved};
    guard_terminal(TerminalHook{restore_saved, nullptr, &mode});
    if (!::SetConsoleMode(input, raw)) {
        release_terminal();
        return -1;
    }
    const int key = read_console_key(input);
    if (on_ready) on_ready(context);
    ::SetConsoleMode(input, saved);
    release_terminal();
    return key;
}

}  // namespace varnex
