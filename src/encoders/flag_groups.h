// The plane encoder's grouping: a 16-bit flag word, then the up to 16 items
// it governs, bit 15 for the first; a set bit marks a reference. The word's
// bits are filled in as the items come, its unused ones left clear. (Type F
// streams are grouped alike, but their encoder writes its groups in place,
// straight into the output it has reserved.)
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace varnex::groups {

template <bool kBigEndian>
class Writer {
public:
    explicit Writer(std::vector<uint8_t>& out) : out_(out) {}

    // Opens the item: a new group (and flag word) after every 16th item.
    void item(bool reference) {
        if (bit_ == 0) {
            flag_at_ = out_.size();
            out_.push_back(0);
            out_.push_back(0);
            bit_ = 16;
        }
        --bit_;
        if (reference) {
            const bool high = bit_ >= 8;
            out_[flag_at_ + (high == kBigEndian ? 0 : 1)] |= static_cast<uint8_t>(1u << (bit_ % 8));
        }
    }

private:
    std::vector<uint8_t>& out_;
    size_t flag_at_ = 0;
    int bit_ = 0;  // the next item's bit plus one; 0: the group is full
};

}  // namespace varnex::groups
