// varnex-tool pack: containers rebuilt from a directory of (edited) files.
// The named containers are the base; each file equal to what varnex writes
// for its record keeps the record's bytes and place, each other file is
// encoded the way its record asks, and the result is converted in memory by
// varnex's own loaders and compared with the directory before anything is
// written. What pack finds comes back as values, for the front end to show.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "pack/findings.h"
#include "pack/model.h"
#include "platform/text.h"

namespace varnex {

struct PackOptions {
    std::vector<std::string> containers;  // varnex's word forms: CTRL.xGK CONV.xGK, or FILE.DAT
    std::string dir;                      // the directory of (edited) files
    std::string out_dir;                  // -o OUTDIR: made when missing (its parent must exist)
    bool dry_run = false;                 // the proof and the summary, nothing written
    bool verbose = false;                 // -v: the front end shows each changed or added entry
    // How names from container data map to host file names; none: taken
    // from the locale, as varnex takes it.
    std::optional<TextMode> text;
};

// A changed or added entry, for -v.
struct PackChange {
    Subject subject;
    bool added = false;
    int64_t size = 0;
    int64_t offset = 0;
    bool in_place = false;  // changed: at its old offset, else appended
};

struct PackSummary {
    int unchanged = 0;
    int changed = 0;
    int added = 0;
    int kept = 0;     // records without a file in the directory
    int damaged = 0;  // of the kept: damaged in the base, kept as it stores them
    int ignored = 0;  // files of the directory that are no entry
    int64_t before = 0;
    int64_t after = 0;
};

struct PackOutcome {
    TextMode text = TextMode::bytes;
    std::vector<Finding> warnings;   // files left out
    std::vector<Finding> refusals;   // entries that do not round-trip: nothing written
    std::optional<Finding> failure;  // what stopped the run: nothing written
    std::vector<PackChange> changes;  // the edits, told beside refusals too
    // Each damaged record kept as the base stores it, with the base's
    // reason, for -v.
    std::vector<Finding> kept_damaged;
    std::optional<PackSummary> summary;  // when the result was proven (and, unless a dry run, written)
    bool dry_run = false;
    int status() const { return summary ? 0 : 1; }
};

// Runs pack on the files named by options.
PackOutcome pack(const PackOptions& options);

// The steps over an input held in memory. When it is proven, rebuilt holds
// for each container of input.base that pack writes its new bytes, or
// nothing where the base's bytes stand as they are. Every block of the
// conversions comes from heap, and goes back to it.
PackOutcome pack_in_memory(Heap& heap, const PackInput& input, std::vector<Bytes>& rebuilt);

}  // namespace varnex
