/*
 * Keeps a case-blind set of names as a table of 32-bit hashes. A hash starts at the slot its low
 * bits give and moves on to the next free one; lookups follow the same path until an empty slot.
 */
#include "platform/folded_names.h"

#include "platform/sjis.h"

namespace varnex {

std::string fold_name(std::string_view name) {
    std::string out(name);
    for (size_t i = 0; i < out.size();) {
        const size_t len = sjis_char_length(out, i);
        // Only single-byte characters are folded: 'A' (65) becomes 'a' (97).
        if (len == 1 && out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] + 32);
        i += len;
    }
    return out;
}

uint32_t FoldedNameSet::hash(std::string_view name) {
    uint32_t h = 2166136261u;
    for (char c : fold_name(name)) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    return h < 2 ? h + 2 : h;  // 0 and 1 mark empty and removed slots
}

void FoldedNameSet::clear() {
    slots_.clear();
    used_ = 0;
    removed_ = 0;
}

void FoldedNameSet::rehash(size_t slots) {
    std::vector<uint32_t> old;
    old.swap(slots_);
    slots_.assign(slots, kEmpty);
    removed_ = 0;
    // Works as a remainder only while slots is a power of two.
    const size_t mask = slots - 1;
    for (uint32_t h : old) {
        // Removed marks are dropped here, and the stored hashes are placed again without needing
        // the names.
        if (h == kEmpty || h == kRemoved) continue;
        size_t i = h & mask;
        while (slots_[i] != kEmpty) i = (i + 1) & mask;
        slots_[i] = h;
    }
}

void FoldedNameSet::add(std::string_view name) {
    // At most three quarters of the slots taken, by names or by removed
    // marks; a new table is at most half full.
    if (4 * (used_ + removed_ + 1) > 3 * slots_.size()) {
        // With 48 names in 64 slots, one more gives 4 * 49 = 196 > 192, and the table grows to
        // 128.
        size_t slots = 64;
        while (slots < 2 * (used_ + 1)) slots *= 2;
        rehash(slots);
    }
    const uint32_t h = hash(name);
    const size_t mask = slots_.size() - 1;
    size_t i = h & mask;
    while (slots_[i] != kEmpty && slots_[i] != kRemoved) i = (i + 1) & mask;
    if (slots_[i] == kRemoved) --removed_;
    slots_[i] = h;
    ++used_;
}

void FoldedNameSet::remove(std::string_view name) {
    // An empty table has no slots to mask or probe.
    if (slots_.empty()) return;
    const uint32_t h = hash(name);
    const size_t mask = slots_.size() - 1;
    for (size_t i = h & mask; slots_[i] != kEmpty; i = (i + 1) & mask) {
        if (slots_[i] == h) {
            // Marking it empty would end the search early for hashes stored further along.
            slots_[i] = kRemoved;
            --used_;
            ++removed_;
            return;
        }
    }
}

bool FoldedNameSet::may_contain(std::string_view name) const {
    if (slots_.empty()) return false;
    const uint32_t h = hash(name);
    const size_t mask = slots_.size() - 1;
    // Ends because add() keeps at least a quarter of the slots empty.
    for (size_t i = h & mask; slots_[i] != kEmpty; i = (i + 1) & mask)
        if (slots_[i] == h) return true;
    return false;
}

}  // namespace varnex
