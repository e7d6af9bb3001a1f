// The tool's two ways of showing an inventory: lines for a person, one JSON
// document for a script. Both are written on standard output as the
// inventory is taken, entry by entry.
#pragma once
#include <string>
#include <vector>

#include "drivers/inventory.h"
#include "platform/text.h"

namespace varnex {

// The heading, a line per entry (only the damaged ones when damaged_only),
// and the summary line. Returns the inventory's head and summary.
struct ListingResult {
    InventoryHead head;
    InventorySummary summary;
};
ListingResult print_listing(const RunContext& run, const std::vector<std::string>& words, bool damaged_only);

// The JSON document; its field names are documented in varnex-tool(1) and
// never change. Nothing is written for containers that cannot be read.
ListingResult print_json(const RunContext& run, const std::vector<std::string>& words);

}  // namespace varnex
