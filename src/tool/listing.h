// The tool's two ways of showing an inventory: lines for a person, one JSON
// document for a script.
#pragma once
#include <ostream>

#include "drivers/inventory.h"
#include "platform/text.h"

namespace varnex {

// The heading, a line per entry (only the damaged ones when damaged_only),
// and the summary line.
void print_listing(std::ostream& out, const Inventory& inv, TextMode mode, bool damaged_only);

// The JSON document; its field names are documented in varnex-tool(1) and
// never change.
void print_json(std::ostream& out, const Inventory& inv);

}  // namespace varnex
