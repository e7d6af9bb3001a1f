#include "tool/unpack_digest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/sha256.h"

namespace varnex {
namespace {

// A run of entries of every size, as a container's entries come, each
// overwritten as soon as add() and settle() returned, as the walk's block
// is: copied ones and those read in place alike give the digest of the
// bytes they were given, and a slot never added stays empty.
TEST(EntryDigests, EachSlotHasTheDigestOfTheBytesItWasGiven) {
    EntryDigests digests;
    std::vector<std::string> expected;
    std::vector<uint8_t> block;
    size_t slot = 0;
    for (const size_t size : {size_t{1} << 20, size_t{0}, size_t{1}, (size_t{1} << 20) - 1, size_t{1} << 20,
                              (size_t{1} << 20) + 1, size_t{5}, size_t{3} << 20, size_t{40000}, size_t{900000},
                              size_t{900000}, size_t{900000}, size_t{900000}, size_t{900000}, size_t{900000},
                              size_t{900000}, size_t{900000}, size_t{900000}, size_t{900000}, size_t{900000}}) {
        block.assign(size, 0);
        for (size_t i = 0; i < size; ++i) block[i] = static_cast<uint8_t>(i * 131 + size + slot);
        expected.resize(slot + 1);
        expected[slot] = sha256_hex(block);
        digests.add(slot, block);
        digests.settle();
        block.assign(size, 0xEE);
        slot += slot == 3 ? 2 : 1;  // slot 4 is never added
    }
    EXPECT_EQ(digests.finish(), expected);
}

}  // namespace
}  // namespace varnex
