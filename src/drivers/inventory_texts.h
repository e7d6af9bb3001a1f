// An inventory's fields as texts, the same wherever an entry is shown: the
// tool's lines and JSON document, and the library's entries.
#pragma once
#include <cstdint>
#include <string>

#include "base/text_mode.h"
#include "drivers/inventory.h"

namespace varnex {

// "stored", "sg_image", "expanded", "sprite_set" or "damaged".
const char* outcome_name(EntryOutcome outcome);

// A byte of a record as text: itself when it is a printable ASCII
// character, else \xNN.
std::string record_byte_text(uint8_t b);

// Why the entry is damaged, in English, as the run shows texts; a control
// archive's record says where the palette search met it.
std::string entry_error_text(const InventoryEntry& e, TextMode mode);

}  // namespace varnex
