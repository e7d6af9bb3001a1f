/*
 * Turns the inventory of containers into text while it is being taken. print_listing and
 * print_json each give a visitor, Lines or Json, to take_inventory, and write the summary after it
 * returns. The visitor stores the head in the result through a reference, where entry reads the
 * mode and the print function looks for unreadable_reason. So head has to arrive before the first
 * entry, and finish may run only once, after the last.
 */
#include "tool/listing.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "base/hex_text.h"
#include "containers/archive.h"
#include "drivers/inventory_texts.h"

namespace varnex {
namespace {

using nlohmann::ordered_json;

std::string summary_line(const InventorySummary& s) {
    return std::to_string(s.entries) + " entries, " + std::to_string(s.stored_bytes) + " bytes stored, " +
           std::to_string(s.written_bytes) + " bytes written, " + std::to_string(s.damaged) + " damaged";
}

// Writes one call of out per line. head_ and out_ refer to the caller's objects, which must
// outlive the visitor.
class Lines final : public InventoryVisitor {
public:
    Lines(TextMode mode, bool damaged_only, InventoryHead& head, const ListingOut& out)
        : mode_(mode), damaged_only_(damaged_only), head_(head), out_(out) {}

    void head(const InventoryHead& head) override {
        head_ = head;
        if (head.unreadable_reason == nullptr && !damaged_only_)
            out_("record group kind    offset    stored  becomes     written  name\n");
    }

    void entry(const InventoryEntry& e) override {
        if (damaged_only_ && e.outcome != EntryOutcome::damaged) return;
        char columns[96];
        const bool archives = head_.mode != InventoryMode::data;
        const std::string group = archives ? record_byte_text(static_cast<uint8_t>(group_letter(e.group))) : "-";
        const std::string kind = archives ? record_byte_text(e.kind) : "-";
        // At their least widths the columns take 50 characters; a longer value pushes the rest to
        // the right, and snprintf cuts at 95 rather than overrun the buffer.
        std::snprintf(columns, sizeof columns, "%6d %-5s %-4s %9ld %9ld  %-10s ", static_cast<int>(e.record),
                      group.c_str(), kind.c_str(), static_cast<long>(e.offset), static_cast<long>(e.stored_size),
                      outcome_name(e.outcome));
        std::string line = columns;
        if (e.outcome == EntryOutcome::damaged) {
            // The dash fills the same seven places as the size below, so the reason starts in the
            // column of the names.
            line += "      -  " + entry_error_text(e, mode_) + "\n";
        } else {
            char size[16];
            std::snprintf(size, sizeof size, "%7ld", static_cast<long>(e.written_size));
            line += std::string(size) + "  " + shown_name(e.name, mode_) + "\n";
        }
        out_(line);
    }

private:
    TextMode mode_;
    bool damaged_only_;
    InventoryHead& head_;
    const ListingOut& out_;
};

// A value as ordered_json's dump(1) writes it where it stands depth levels
// deep in the document: its lines after the first indented by depth
// spaces. Every text is made UTF-8 before it gets here; should one not be,
// it is written with U+FFFD rather than thrown for.
std::string dumped(const ordered_json& value, int depth) {
    // At depth 2 an object {"a": 1} has its member after three spaces, one from dump and two added
    // here, and its closing brace after two.
    const std::string text = value.dump(1, ' ', false, ordered_json::error_handler_t::replace);
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out += c;
        // A newline inside a string is escaped: each one here ends a line.
        if (c == '\n') out.append(static_cast<size_t>(depth), ' ');
    }
    return out;
}

// The key is not escaped, so it must be plain text. The comma after a member is the caller's,
// since the last one, summary, takes none.
std::string member(const char* key, const ordered_json& value) {
    return std::string(" \"") + key + "\": " + dumped(value, 1);
}

// The document as ordered_json's dump(1) would write it whole, followed by
// a newline, but written as it is made: the members before "entries", each
// entry as it comes, then the summary.
class Json final : public InventoryVisitor {
public:
    Json(TextMode mode, InventoryHead& head, const ListingOut& out) : mode_(mode), head_(head), out_(out) {}

    void head(const InventoryHead& head) override {
        head_ = head;
        if (head.unreadable_reason != nullptr) return;
        ordered_json containers = ordered_json::array();
        ordered_json containers_hex = ordered_json::array();
        for (const std::string& word : head.containers) {
            containers.push_back(utf8_of_text(word, mode_));
            const bool exact = utf8_of_text_is_exact(word, mode_);
            // The two arrays run in parallel: a word whose UTF-8 form is exact has null here,
            // another has the hex of its own bytes.
            containers_hex.push_back(exact ? ordered_json(nullptr) : ordered_json(hex_text(word)));
        }
        const char* mode = head.mode == InventoryMode::pair     ? "pair"
                           : head.mode == InventoryMode::shared ? "shared"
                                                                : "data";
        std::string text = "{\n";
        text += member("mode", mode) + ",\n";
        text += member("containers", containers) + ",\n";
        text += member("containers_hex", containers_hex) + ",\n";
        text += member("directory_bytes",
                       head.directory_bytes ? ordered_json(*head.directory_bytes) : ordered_json(nullptr)) +
                ",\n";
        const ordered_json palette =
            head.palette_record ? ordered_json{{"record", *head.palette_record}, {"name", utf8_text(head.palette_name)}}
                                : ordered_json(nullptr);
        text += member("palette", palette) + ",\n";
        // The array stays open: entry writes the line break before each element, and finish closes
        // it.
        text += " \"entries\": [";
        out_(text);
    }

    void entry(const InventoryEntry& e) override {
        const bool archives = head_.mode != InventoryMode::data;
        const bool damaged = e.outcome == EntryOutcome::damaged;
        ordered_json j;
        // ordered_json keeps the order of insertion, so the order of these assignments is the
        // order of the fields in the document.
        j["record"] = e.record;
        j["group"] = archives ? ordered_json(record_byte_text(static_cast<uint8_t>(group_letter(e.group)))) : ordered_json(nullptr);
        j["kind"] = archives ? ordered_json(record_byte_text(e.kind)) : ordered_json(nullptr);
        j["kind_byte"] = archives ? ordered_json(e.kind) : ordered_json(nullptr);
        j["offset"] = e.offset;
        j["stored_size"] = e.stored_size;
        j["result"] = outcome_name(e.outcome);
        // A damaged entry keeps the same fields, with null for name, name_hex and written_size;
        // for the others error is null.
        j["name"] = damaged ? ordered_json(nullptr) : ordered_json(utf8_text(e.name));
        j["name_hex"] = damaged ? ordered_json(nullptr) : ordered_json(hex_text(e.name));
        j["written_size"] = damaged ? ordered_json(nullptr) : ordered_json(e.written_size);
        // The reason as the run shows it, then as UTF-8: in bytes mode its
        // command-line words are Shift-JIS.
        j["error"] = damaged ? ordered_json(utf8_of_text(entry_error_text(e, mode_), mode_)) : ordered_json(nullptr);
        // The comma goes before each entry but the first, as an entry cannot tell whether another
        // follows.
        out_((any_ ? ",\n  " : "\n  ") + dumped(j, 2));
        any_ = true;
    }

    void finish(const InventorySummary& s) {
        const ordered_json summary{{"entries", s.entries},
                                   {"stored_bytes", s.stored_bytes},
                                   {"written_bytes", s.written_bytes},
                                   {"damaged", s.damaged}};
        // Without entries the bracket closes on the line that opened it, giving "entries": [], as
        // dump writes an empty array.
        out_((any_ ? "\n ],\n" : "],\n") + member("summary", summary) + "\n}\n");
    }

private:
    TextMode mode_;
    InventoryHead& head_;
    const ListingOut& out_;
    bool any_ = false;
};

}  // namespace

ListingResult print_listing(const Reading& io, TextMode text, const std::vector<std::string>& words,
                            bool damaged_only, const ListingOut& out) {
    ListingResult r;
    Lines lines(text, damaged_only, r.head, out);
    r.summary = take_inventory(io, text, words, lines);
    if (r.head.unreadable_reason != nullptr) return r;
    if (r.head.palette_missing)
        out("no palette block: varnex stops before its first file; sprite sets are sized without one\n");
    // The totals come from take_inventory and not from the lines shown, so they are not a count of
    // what damaged_only let through.
    out(summary_line(r.summary) + "\n");
    return r;
}

ListingResult print_json(const Reading& io, TextMode text, const std::vector<std::string>& words,
                         const ListingOut& out) {
    ListingResult r;
    Json json(text, r.head, out);
    r.summary = take_inventory(io, text, words, json);
    // finish closes what head opened; for unreadable containers head wrote nothing, and closing
    // would leave a broken fragment.
    if (r.head.unreadable_reason == nullptr) json.finish(r.summary);
    return r;
}

}  // namespace varnex
