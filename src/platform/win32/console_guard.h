// Windows: the console input mode that the disk-swap prompt changes, put
// back by the control handler when Ctrl-Break or closing the console ends
// the process while the prompt waits.
#pragma once

namespace varnex::win32 {

// The console input handle and its mode to put back; released by null.
void guard_console_input(void* input, unsigned long saved_mode);
void release_console_input();

}  // namespace varnex::win32
