// A run of the varnex binary under test (or another: varnex-tool) through
// /bin/sh, for tests that need the shell's redirections or limits around it.
#pragma once
#include <string>

#include "support/pty_run.h"
#include "support/scratch.h"

namespace varnex::test {

// /bin/sh -c script in directory cwd, with "$0" naming the binary (varnex
// unless told) and standard input an empty pipe; the terminal is standard
// output.
inline PtyLaunch shell_launch(const std::string& script, const std::string& cwd,
                              const std::string& binary = varnex_binary()) {
    PtyLaunch launch;
    launch.binary = "/bin/sh";
    launch.args = {"-c", script, binary};
    launch.cwd = cwd;
    launch.stdin_bytes = "";
    return launch;
}

}  // namespace varnex::test
