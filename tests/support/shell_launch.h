// A run of the varnex binary under test through /bin/sh, for tests that need
// the shell's redirections or limits around it.
#pragma once
#include <string>

#include "support/pty_run.h"
#include "support/scratch.h"

namespace varnex::test {

// /bin/sh -c script in directory cwd, with "$0" naming the varnex binary and
// standard input an empty pipe; the terminal is standard output.
inline PtyLaunch shell_launch(const std::string& script, const std::string& cwd) {
    PtyLaunch launch;
    launch.binary = "/bin/sh";
    launch.args = {"-c", script, varnex_binary()};
    launch.cwd = cwd;
    launch.stdin_bytes = "";
    return launch;
}

}  // namespace varnex::test
