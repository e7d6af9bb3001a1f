/*
 * Keeps a directory's names in an open-addressed hash table, probed one slot at a time from hash &
 * mask. The hash is taken of the folded name, so spellings that differ only in case share a probe
 * run; remove and contains then compare exact spellings, while find compares folded keys. Slots
 * hold offsets into one growing string of spellings. Every probe ends at an empty slot, and the
 * load limit in add makes sure there is one.
 */
#include "base/folded_names.h"

#include "base/sjis.h"

namespace varnex {
namespace {

constexpr uint32_t kEmpty = 0;
constexpr uint32_t kRemoved = 1;

}  // namespace

std::string fold_name(std::string_view name, TextMode text) {
    std::string out(name);
    for (size_t i = 0; i < out.size();) {
        const size_t len = sjis_char_length(out, i, text == TextMode::bytes);
        if (len == 1 && out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] + 32);
        i += len;
    }
    return out;
}

uint32_t FoldedNameSet::hash(std::string_view name) const {
    // FNV-1a over the folded bytes.
    uint32_t h = 2166136261u;
    for (char c : fold_name(name, text_)) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    return h < 2 ? h + 2 : h;  // 0 and 1 mark empty and removed slots
}

std::string_view FoldedNameSet::spelling_at(uint32_t offset) const {
    // Read as unsigned: where char is signed, a length of 200 would otherwise come out negative.
    const auto length = static_cast<uint8_t>(names_[offset]);
    return std::string_view(names_).substr(offset + 1, length);
}

void FoldedNameSet::clear() {
    slots_.clear();
    names_.clear();
    used_ = 0;
    removed_ = 0;
}

// The slot count must be a power of two, or the mask would miss slots. Removed marks are dropped
// here, but the spellings stay in names_, so the offsets stay good.
void FoldedNameSet::rehash(size_t slots) {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(slots, Slot{});
    removed_ = 0;
    const size_t mask = slots - 1;
    for (const Slot& s : old) {
        if (s.hash == kEmpty || s.hash == kRemoved) continue;
        size_t i = s.hash & mask;
        while (slots_[i].hash != kEmpty) i = (i + 1) & mask;
        slots_[i] = s;
    }
}

void FoldedNameSet::add(std::string_view spelling) {
    // A host name has at most 255 bytes; a longer one can never be written.
    if (spelling.size() > 255) return;
    // At most three quarters of the slots taken, by names or by removed
    // marks; a new table is at most half full.
    if (4 * (used_ + removed_ + 1) > 3 * slots_.size()) {
        // With 64 slots, the add that finds 48 taken comes here. 48 live names give 128 slots; 10
        // live names and 38 marks give 64 again, swept of marks.
        size_t slots = 64;
        while (slots < 2 * (used_ + 1)) slots *= 2;
        rehash(slots);
    }
    const uint32_t h = hash(spelling);
    const size_t mask = slots_.size() - 1;
    // Equal spellings are not looked for: a name added twice takes two slots, and has to be
    // removed twice.
    size_t i = h & mask;
    while (slots_[i].hash != kEmpty && slots_[i].hash != kRemoved) i = (i + 1) & mask;
    if (slots_[i].hash == kRemoved) --removed_;
    slots_[i] = Slot{h, static_cast<uint32_t>(names_.size())};
    names_ += static_cast<char>(spelling.size());
    names_ += spelling;
    ++used_;
}

void FoldedNameSet::remove(std::string_view spelling) {
    if (slots_.empty()) return;
    const uint32_t h = hash(spelling);
    const size_t mask = slots_.size() - 1;
    for (size_t i = h & mask; slots_[i].hash != kEmpty; i = (i + 1) & mask) {
        if (slots_[i].hash == h && spelling_at(slots_[i].offset) == spelling) {
            // Marked, not emptied: an empty slot would end the probe for names placed further
            // along the run.
            slots_[i].hash = kRemoved;
            --used_;
            ++removed_;
            return;
        }
    }
}

bool FoldedNameSet::contains(std::string_view spelling) const {
    if (slots_.empty()) return false;
    const uint32_t h = hash(spelling);
    const size_t mask = slots_.size() - 1;
    for (size_t i = h & mask; slots_[i].hash != kEmpty; i = (i + 1) & mask)
        if (slots_[i].hash == h && spelling_at(slots_[i].offset) == spelling) return true;
    return false;
}

std::optional<std::string> FoldedNameSet::find(std::string_view name) const {
    if (slots_.empty()) return std::nullopt;
    const uint32_t h = hash(name);
    const std::string key = fold_name(name, text_);
    const size_t mask = slots_.size() - 1;
    std::optional<std::string> found;
    for (size_t i = h & mask; slots_[i].hash != kEmpty; i = (i + 1) & mask) {
        if (slots_[i].hash != h) continue;
        const std::string_view s = spelling_at(slots_[i].offset);
        // Equal hashes do not prove equal keys, so the keys are compared. The walk goes on after a
        // match: of "readme" and "README" the second is given, as 'R' sorts before 'r'.
        if (fold_name(s, text_) == key && (!found || s < *found)) found = std::string(s);
    }
    return found;
}

}  // namespace varnex
