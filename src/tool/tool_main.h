// varnex-tool's command line: subcommands over the core that varnex uses.
#pragma once

namespace varnex {

// Runs the tool and returns its exit status: 0 fine, 1 damage found or a
// container that cannot be read, 2 a usage error.
int tool_main(int argc, char** argv);

}  // namespace varnex
