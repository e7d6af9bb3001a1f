// Standard output and standard error as the program writes them: lines go
// out as they are made on a terminal, standard output is flushed before a
// diagnostic so that a log of both keeps the order of events, and the first
// failure to write standard output is kept for the end of the run.
#pragma once
#include <string_view>

namespace varnex {

// Unbuffered standard output when it is a terminal.
void console_start();

// Writes bytes to standard output.
void console_out(std::string_view bytes);

// Makes what was written to standard output visible.
void console_flush();

// Flushes standard output, then writes bytes to standard error.
void console_err(std::string_view bytes);

// Flushes standard output; the error number of the first failed write of
// standard output in the run, 0 when there was none.
int console_finish();

// Forgets an earlier failure (a new run in the same process).
void console_reset();

}  // namespace varnex
