// The one printer of diagnostics about failed file, memory and data operations.
#pragma once

namespace varnex {

// Writes "varnex: ", the message and a newline to standard error. The format
// is printf's, with %s and %ld conversions, where each "%m" stands for the
// system's text of the error number current at the call. Standard output is
// flushed first, so that a log of both streams keeps the order of events.
void report_error(const char* format, ...);

}  // namespace varnex
