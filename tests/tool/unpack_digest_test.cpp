#include "tool/unpack_digest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/sha256.h"

namespace varnex {
namespace {

// One object for a run of entries of every size, as a container's
// entries come: digests taken beside the caller and on it alternate, each
// the digest of its own bytes.
TEST(SideDigest, EachResultIsTheDigestOfItsBytesWhateverTheirSize) {
    SideDigest side;
    for (const size_t size : {size_t{1} << 20, size_t{0}, size_t{1}, (size_t{1} << 20) - 1, size_t{1} << 20,
                              (size_t{1} << 20) + 1, size_t{5}, size_t{3} << 20, size_t{40000}}) {
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 131 + size);
        side.start(bytes);
        EXPECT_EQ(side.result(), sha256_hex(bytes)) << size;
    }
}

}  // namespace
}  // namespace varnex
