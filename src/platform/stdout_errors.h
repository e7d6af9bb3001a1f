// The bookkeeping of standard output's failures, which both hosts' consoles
// share: the first failure of a run is kept for its end (console_finish).
#pragma once
#include <string_view>

namespace varnex {

// A run starts with no failure noted and the stream's error flag clear.
void stdout_errors_reset();

// Notes a failure of standard output: errno, EIO when that says nothing.
// Only the first of a run is kept.
void note_stdout_failure();

// Writes bytes to the C stream, a failure noted.
void write_stdout(std::string_view bytes);

// Flushes the C stream, a failure noted.
void flush_stdout();

}  // namespace varnex
