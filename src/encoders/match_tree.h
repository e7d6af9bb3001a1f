// The longest match at every position, exactly: the encoders' parse is only
// as small as these lengths are long, so no search is ever cut short.
//
// The earlier positions of each key (a function of the first symbols) form a
// binary search tree ordered by what follows them, in which each position is
// inserted at the root: the tree is also a heap by position, newest on top.
// The longest match of a new position is with its nearest neighbours in that
// order, which all lie on its path down the tree, and since positions only
// grow older down the path, the first one outside the window ends it. A node
// that matches the new one up to the cap gives way to it: the newer position
// is nearer and matches whatever the old one matched, up to the cap.
#pragma once
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace varnex::match {

struct Match {
    uint32_t length = 0;
    uint32_t distance = 0;
};

// Keys of key_bits bits: 16 for long inputs, fewer for short ones, whose
// trees stay small anyway and whose tables then cost less to set up.
inline unsigned key_bits_for(size_t size) {
    return static_cast<unsigned>(std::clamp(static_cast<int>(std::bit_width(size)), 8, 16));
}

// The key of a position's first symbols, packed into 32 bits.
inline uint32_t key_of(uint32_t first_symbols, unsigned key_bits) {
    return (first_symbols * 2654435761u) >> (32 - key_bits);
}

// Symbols equal from both positions on, from len (known equal) up to limit.
inline uint32_t extend(const uint8_t* a, const uint8_t* b, uint32_t len, uint32_t limit) {
    if constexpr (std::endian::native == std::endian::little) {
        while (len + 8 <= limit) {
            uint64_t x;
            uint64_t y;
            std::memcpy(&x, a + len, 8);
            std::memcpy(&y, b + len, 8);
            if (x != y) return len + static_cast<uint32_t>(std::countr_zero(x ^ y) / 8);
            len += 8;
        }
    }
    while (len < limit && a[len] == b[len]) ++len;
    return len;
}

inline uint32_t extend(const uint32_t* a, const uint32_t* b, uint32_t len, uint32_t limit) {
    while (len < limit && a[len] == b[len]) ++len;
    return len;
}

// Symbol is uint8_t or uint32_t; window is the farthest distance, cap the
// longest length, both in symbols. Positions are inserted in order, each
// once; one left out is missed as the source of later matches.
template <class Symbol, uint32_t kWindow, uint32_t kCap>
class Tree {
public:
    // Keys are below 2^key_bits.
    Tree(const Symbol* data, size_t size, unsigned key_bits)
        : data_(data),
          size_(size),
          mask_(std::bit_ceil(std::min<size_t>(size, kWindow) + 1) - 1),
          head_(size_t{1} << key_bits, 0),
          children_(2 * (mask_ + 1)) {}

    // Inserts position i under key and returns its longest match (length 0
    // when there is none) among the earlier positions of the same key within
    // the window.
    Match insert(size_t i, uint32_t key) {
        const uint32_t at = biased(i);
        const uint32_t avail = static_cast<uint32_t>(size_ - i < kCap ? size_ - i : kCap);
        const Symbol* const cur = data_ + i;
        // Where the next node that precedes i goes (i's left child) and the
        // next that follows it (its right child), and the symbols all nodes
        // on each side are known to share with i.
        uint32_t* smaller = &children_[2 * (at & mask_)];
        uint32_t* larger = &children_[2 * (at & mask_) + 1];
        uint32_t node = head_[key];
        head_[key] = at;
        uint32_t len_smaller = 0;
        uint32_t len_larger = 0;
        Match best;
        for (;;) {
            const uint32_t distance = at - node;
            if (distance > kWindow) {
                *smaller = 0;
                *larger = 0;
                break;
            }
            uint32_t* const pair = &children_[2 * (node & mask_)];
            const Symbol* const from = cur - distance;
            uint32_t len = len_smaller < len_larger ? len_smaller : len_larger;
            // In a run the previous position's best match, one symbol on, is
            // known to go on nearly as far: no need to compare it again.
            if (distance == hint_.distance && hint_.length > len) len = hint_.length;
            len = extend(from, cur, len, avail);
            if (len > best.length) {
                best.length = len;
                best.distance = distance;
            }
            if (len >= avail) {
                *smaller = pair[0];
                *larger = pair[1];
                break;
            }
            if (from[len] < cur[len]) {
                *smaller = node;
                smaller = &pair[1];
                node = *smaller;
                len_smaller = len;
            } else {
                *larger = node;
                larger = &pair[0];
                node = *larger;
                len_larger = len;
            }
        }
        hint_ = {best.length > 0 ? best.length - 1 : 0, best.distance};
        return best;
    }

private:
    // Positions are stored biased so that 0 (an empty tree or child) lies
    // beyond the window of every position.
    static uint32_t biased(size_t i) { return static_cast<uint32_t>(i) + kWindow + 1; }

    const Symbol* data_;
    size_t size_;
    // The children's slots: more than the window (or than the data), so
    // that no position within reach shares a slot with a newer one.
    size_t mask_;
    std::vector<uint32_t> head_;
    std::vector<uint32_t> children_;
    Match hint_;
};

}  // namespace varnex::match
