// varnex-tool status WORK and pack WORK: a work folder held against its
// manifest. Every base file is checked by its size and SHA-256 first; a
// folder whose files are exactly those unpack wrote needs nothing; any
// other goes through pack's steps (matching, layout, proof) with the
// verified base bytes, and pack writes every rebuilt container of the run
// as one output set.
#pragma once
#include <optional>
#include <ostream>
#include <string>

#include "platform/text.h"

namespace varnex {

struct WorkOptions {
    std::string work;
    std::optional<std::string> base_dir;  // --base DIR: the base files by name in DIR
    std::string out_dir;                  // pack: -o OUTDIR
    bool dry_run = false;
    bool verbose = false;
    bool json = false;  // status --json
    TextMode text = TextMode::bytes;
};

// status: a line per file that differs, a line per container, a line per
// base file that no longer matches; 0 when the folder was read, 1 when it
// cannot be. With json, one document on out (fields: varnex-tool(1)).
int run_status(const WorkOptions& options, std::ostream& out, std::ostream& err);

// pack WORK -o OUTDIR: 0 when every changed container was rebuilt, proven
// and written (or nothing changed), 1 otherwise with nothing written.
int run_work_pack(const WorkOptions& options, std::ostream& out, std::ostream& err);

}  // namespace varnex
