// varnex-tool unpack: every entry of several containers written into a work
// folder, one folder per container with exactly the files varnex writes,
// and the manifest that pins the base last. Unlike varnex, a damaged entry
// does not stop the rest: it is reported and recorded.
#pragma once
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/text.h"

namespace varnex {

struct UnpackContainer {
    std::string word;                    // as typed: a data file, or a conversion archive
    std::optional<std::string> control;  // archives: the control archive given by the last -c before it
};

struct UnpackOptions {
    std::vector<UnpackContainer> containers;
    std::string work;
    unsigned jobs = 1;
    bool quiet = false;
    bool progress = false;  // standard error is a terminal: the progress line
    std::vector<std::string> include;
    TextMode text = TextMode::bytes;
    // The bytes of tables (directories, index tables, palettes) that the
    // containers waiting for their walk may hold at once: every container is
    // opened before the first is converted, for the progress line's count of
    // all entries. Past it a container keeps only its count and reads its
    // tables again for its walk (tests lower it). A whole game's tables
    // are far less; hundreds of index tables of 65,536 records are not.
    int64_t held_tables = int64_t{256} << 20;
};

// A usage error in the containers (no control archive for an archive, two
// of one file name, a word that is no container); empty when they fit.
std::string unpack_usage_error(const UnpackOptions& options);

// Runs unpack: its lines to out (one per container, unless quiet) and err
// (the errors, in the order of the containers given). 0, or 1 when anything
// failed.
int run_unpack(const UnpackOptions& options, std::ostream& out, std::ostream& err);

}  // namespace varnex
