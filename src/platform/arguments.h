// The command line's words as the DOS texts the program works on.
#pragma once

namespace varnex {

// POSIX: argv itself, the bytes as the shell passed them. Windows: the
// words of the UTF-16 command line in CP932, so that Japanese arguments
// arrive whole whatever the system's ANSI code page (which main's argv
// would be in); argv when that cannot be had. Valid for the whole run.
char** dos_arguments(int argc, char** argv);

}  // namespace varnex
