// varnex-tool cat: one entry of a container, as varnex writes it (or its
// stored bytes), to standard output.
#pragma once
#include <functional>
#include <ostream>
#include <string_view>
#include <string>
#include <vector>

#include "platform/text.h"

namespace varnex {

struct CatOptions {
    std::vector<std::string> containers;  // CTRL.xGK CONV.xGK, or FILE.DAT
    std::string name;                     // the output name, as the host spells it
    bool raw = false;                     // the stored bytes, not the conversion
    bool force = false;                   // write to a terminal too
    TextMode text = TextMode::bytes;
};

// 0 with the bytes given to write; 1 with the reason on err.
int run_cat(const CatOptions& options, bool terminal, std::ostream& err,
            const std::function<void(std::string_view)>& write);

}  // namespace varnex
