/*
 * Tests the hash against known digests of fixed messages, then feeds one buffer in pieces and
 * expects the digest of the buffer hashed at once.
 */
#include "platform/sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnex {
namespace {

// The span only views the string, which must outlive it.
std::span<const uint8_t> bytes_of(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

TEST(Sha256, KnownDigests) {
    struct Case {
        std::string message;
        const char* digest;
    };
    const std::vector<Case> cases = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // Two blocks: the padding does not fit after the message.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) EXPECT_EQ(sha256_hex(bytes_of(c.message)), c.digest) << c.message.size();
}

TEST(Sha256, PiecesGiveTheDigestOfTheWhole) {
    std::vector<uint8_t> data(200000);
    // i * 131 alone repeats every 256 bytes; the shifted term makes later stretches differ, so
    // byte 0 is 0 and byte 512 is 1.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 131 + (i >> 9));
    const std::string whole = sha256_hex(data);
    // Pieces that end inside and on the 64-byte blocks, and empty ones.
    Sha256 hash;
    size_t at = 0;
    // The pieces end at 0, 1, 64, 128, 193, 193, 4289 and 16634; the update after the loop takes
    // the rest.
    for (size_t piece : {0, 1, 63, 64, 65, 0, 4096, 12345}) {
        hash.update(std::span<const uint8_t>(data).subspan(at, piece));
        at += piece;
    }
    hash.update(std::span<const uint8_t>(data).subspan(at));
    // Moved between the last update and finish(), the running state must travel with the object.
    Sha256 moved = std::move(hash);
    EXPECT_EQ(sha256_hex(moved.finish()), whole);
}

}  // namespace
}  // namespace varnex
