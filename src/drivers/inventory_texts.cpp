/*
 * Turns an entry's outcome, single record bytes and error into display strings, without shared
 * state or call order.
 */
#include "drivers/inventory_texts.h"

#include <cstdio>

#include "diagnostics/english.h"

namespace varnex {

const char* outcome_name(EntryOutcome outcome) {
    switch (outcome) {
        case EntryOutcome::stored: return "stored";
        case EntryOutcome::sg_image: return "sg_image";
        case EntryOutcome::expanded: return "expanded";
        case EntryOutcome::sprite_set: return "sprite_set";
        case EntryOutcome::damaged: return "damaged";
    }
    // Reached only by a value that matches no case, which then reads as damaged.
    return "damaged";
}

std::string record_byte_text(uint8_t b) {
    // 0x7F (DEL) is excluded as a control character, so it comes out as \x7F.
    if (b >= 0x20 && b < 0x7F) return std::string(1, static_cast<char>(b));
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02X", static_cast<unsigned>(b));
    return text;
}

std::string entry_error_text(const InventoryEntry& e, TextMode mode) {
    std::string words = e.error ? english_text(*e.error, mode) : "damaged";
    // The prefix goes before the fallback word too.
    if (e.control) words = "palette search, control archive record " + std::to_string(e.record) + ": " + words;
    return words;
}

}  // namespace varnex
