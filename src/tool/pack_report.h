// What pack found, as the tool's lines: warnings and refusals in English on
// standard error ("varnex-tool: ..."), the -v lines and the summary on
// standard output. Every text from outside is shown by the display rule.
#pragma once
#include <ostream>
#include <string>

#include "pack/pack.h"

namespace varnex {

struct PackLines {
    std::string out;
    std::string err;
};

PackLines pack_lines(const PackOutcome& outcome, bool verbose);

// Runs pack and writes its lines to out and err; the exit status.
int run_pack(const PackOptions& options, std::ostream& out, std::ostream& err);

}  // namespace varnex
