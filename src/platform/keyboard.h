// One key press from standard input, for the disk-swap prompt.
#pragma once

namespace varnex {

// Waits until a key is available, calls on_ready(context) (without taking the
// key), then takes the key and returns its code, 0 to 255; -1 at the end of
// input or on a read error. The context is the caller's: whatever on_ready
// needs travels with the call, not in a global.
//
// On a terminal the key is read without echo and without waiting for Enter,
// and Ctrl-C arrives as the code 3 (signal generation is off only while
// waiting and reading). The terminal's settings come back on every way out,
// also when a signal ends or stops the process during the wait (the prompt
// mode comes back when it is continued).
// When standard input is not a terminal, one byte of it is the key.
int wait_and_read_key(void (*on_ready)(void* context), void* context = nullptr);

}  // namespace varnex
