// The tool's two ways of showing an inventory: lines for a person, one JSON
// document for a script. Both are written as the inventory is taken, entry
// by entry, piece by piece to out (the tool's is standard output).
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/inventory.h"
#include "platform/text.h"

namespace varnex {

using ListingOut = std::function<void(std::string_view)>;

struct ListingResult {
    InventoryHead head;
    InventorySummary summary;
};

// The heading, a line per entry (only the damaged ones when damaged_only),
// and the summary line, in the run's text mode, every text from outside
// shown by the display rule. Nothing is written for containers that cannot
// be read (head.unreadable_reason says why).
ListingResult print_listing(const Reading& io, TextMode text, const std::vector<std::string>& words,
                            bool damaged_only, const ListingOut& out);

// The JSON document, UTF-8 whatever the mode; its field names are
// documented in varnex-tool(1) and never change. Nothing is written for
// containers that cannot be read.
ListingResult print_json(const Reading& io, TextMode text, const std::vector<std::string>& words,
                         const ListingOut& out);

}  // namespace varnex
