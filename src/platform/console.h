// Standard output and standard error as the program writes them: lines go
// out as they are made on a terminal, standard output is flushed before a
// diagnostic so that a log of both keeps the order of events, and the first
// failure to write standard output is kept for the end of the run.
#pragma once
#include <string_view>

namespace varnex {

// Starts a run's console: no failure noted yet, standard output unbuffered
// when it is a terminal. A closed standard output is a failure to write it
// (EBADF), and its descriptor is held (on /dev/null, read-only, so every
// write fails) so that no file the run opens takes it and gets the lines.
void console_start();

// Writes bytes to standard output: texts of the mode (on a Windows console,
// CP932 converted for it).
void console_out(std::string_view bytes);

// Writes UTF-8 text (a JSON document) to standard output: as console_out on
// POSIX; on a Windows console converted from UTF-8.
void console_out_utf8(std::string_view text);

// Makes what was written to standard output visible.
void console_flush();

// Flushes standard output, then writes bytes to standard error.
void console_err(std::string_view bytes);

// Flushes standard output; the error number of the first failed write of
// standard output in the run, 0 when there was none.
int console_finish();

}  // namespace varnex
