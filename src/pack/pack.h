// varnex-tool pack: containers rebuilt from a directory of (edited) files.
// The named containers are the base; each file equal to what varnex writes
// for its record keeps the record's bytes and place, each other file is
// encoded the way its record asks, and the result is converted in memory by
// varnex's own loaders and compared with the directory before anything is
// written.
#pragma once
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/text.h"

namespace varnex {

struct PackOptions {
    std::vector<std::string> containers;  // varnex's word forms: CTRL.xGK CONV.xGK, or FILE.DAT
    std::string dir;                      // the directory of (edited) files
    std::string out_dir;                  // -o OUTDIR
    bool dry_run = false;                 // the proof and the summary, nothing written
    bool verbose = false;                 // -v: a line for each changed or added entry
    // How names from container data map to host file names; none: taken
    // from the locale, as varnex takes it.
    std::optional<TextMode> text;
};

// Runs pack. Normal output (the summary line, -v lines) goes to out; the
// tool's own messages go to err as "varnex-tool: ..." lines in English.
// Returns the exit status: 0 done, 1 refused or failed (nothing written).
int run_pack(const PackOptions& options, std::ostream& out, std::ostream& err);

}  // namespace varnex
