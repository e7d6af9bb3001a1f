#include "tool/listing.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "containers/archive.h"
#include "tool/words.h"

namespace varnex {
namespace {

const char* outcome_name(EntryOutcome o) {
    switch (o) {
        case EntryOutcome::stored: return "stored";
        case EntryOutcome::sg_image: return "sg_image";
        case EntryOutcome::expanded: return "expanded";
        case EntryOutcome::sprite_set: return "sprite_set";
        case EntryOutcome::damaged: return "damaged";
    }
    return "damaged";
}

// A byte of a record as text: itself when it is a printable ASCII
// character, else \xNN.
std::string byte_text(uint8_t b) {
    if (b >= 0x20 && b < 0x7F) return std::string(1, static_cast<char>(b));
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02X", static_cast<unsigned>(b));
    return text;
}

std::string hex(const std::string& bytes) {
    std::string out;
    char pair[4];
    for (char c : bytes) {
        std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned>(static_cast<uint8_t>(c)));
        out += pair;
    }
    return out;
}

std::string entry_error(const InventoryEntry& e, TextMode mode) {
    std::string words = e.error ? diagnostic_words(*e.error, mode) : "damaged";
    if (e.control) words = "palette search, control archive record " + std::to_string(e.record) + ": " + words;
    return words;
}

std::string summary_line(const Inventory& inv) {
    const InventorySummary s = inv.summary();
    return std::to_string(s.entries) + " entries, " + std::to_string(s.stored_bytes) + " bytes stored, " +
           std::to_string(s.written_bytes) + " bytes written, " + std::to_string(s.damaged) + " damaged";
}

}  // namespace

void print_listing(std::ostream& out, const Inventory& inv, TextMode mode, bool damaged_only) {
    if (!damaged_only) out << "record group kind    offset    stored  becomes     written  name\n";
    const bool archives = inv.mode != InventoryMode::data;
    for (const InventoryEntry& e : inv.entries) {
        if (damaged_only && e.outcome != EntryOutcome::damaged) continue;
        char head[96];
        const std::string group = archives ? byte_text(static_cast<uint8_t>(group_letter(e.group))) : "-";
        const std::string kind = archives ? byte_text(e.kind) : "-";
        std::snprintf(head, sizeof head, "%6d %-5s %-4s %9ld %9ld  %-10s ", static_cast<int>(e.record),
                      group.c_str(), kind.c_str(), static_cast<long>(e.offset), static_cast<long>(e.stored_size),
                      outcome_name(e.outcome));
        out << head;
        if (e.outcome == EntryOutcome::damaged) {
            out << "      -  " << entry_error(e, mode) << "\n";
        } else {
            char size[16];
            std::snprintf(size, sizeof size, "%7ld", static_cast<long>(e.written_size));
            out << size << "  " << shown_name(e.name, mode) << "\n";
        }
    }
    if (inv.palette_missing)
        out << "no palette block: varnex stops before its first file; sprite sets are sized without one\n";
    out << summary_line(inv) << "\n";
}

void print_json(std::ostream& out, const Inventory& inv) {
    using nlohmann::ordered_json;
    ordered_json doc;
    doc["mode"] = inv.mode == InventoryMode::pair ? "pair" : inv.mode == InventoryMode::shared ? "shared" : "data";
    doc["containers"] = inv.containers;
    doc["directory_bytes"] = inv.directory_bytes ? ordered_json(*inv.directory_bytes) : ordered_json(nullptr);
    if (inv.palette_record)
        doc["palette"] = ordered_json{{"record", *inv.palette_record}, {"name", utf8_text(inv.palette_name)}};
    else
        doc["palette"] = nullptr;
    ordered_json entries = ordered_json::array();
    const bool archives = inv.mode != InventoryMode::data;
    for (const InventoryEntry& e : inv.entries) {
        const bool damaged = e.outcome == EntryOutcome::damaged;
        ordered_json j;
        j["record"] = e.record;
        j["group"] = archives ? ordered_json(byte_text(static_cast<uint8_t>(group_letter(e.group)))) : ordered_json(nullptr);
        j["kind"] = archives ? ordered_json(byte_text(e.kind)) : ordered_json(nullptr);
        j["kind_byte"] = archives ? ordered_json(e.kind) : ordered_json(nullptr);
        j["offset"] = e.offset;
        j["stored_size"] = e.stored_size;
        j["result"] = outcome_name(e.outcome);
        j["name"] = damaged ? ordered_json(nullptr) : ordered_json(utf8_text(e.name));
        j["name_hex"] = damaged ? ordered_json(nullptr) : ordered_json(hex(e.name));
        j["written_size"] = damaged ? ordered_json(nullptr) : ordered_json(e.written_size);
        j["error"] = damaged ? ordered_json(entry_error(e, TextMode::utf8)) : ordered_json(nullptr);
        entries.push_back(std::move(j));
    }
    doc["entries"] = std::move(entries);
    const InventorySummary s = inv.summary();
    doc["summary"] = ordered_json{{"entries", s.entries},
                                  {"stored_bytes", s.stored_bytes},
                                  {"written_bytes", s.written_bytes},
                                  {"damaged", s.damaged}};
    out << doc.dump(1) << "\n";
}

}  // namespace varnex
