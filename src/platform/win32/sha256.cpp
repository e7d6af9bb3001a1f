/*
 * Computes SHA-256 piece by piece through Windows' BCrypt. The constructor opens the provider and
 * creates the hash, update feeds it any number of blocks, and finish takes the digest. After
 * finish the object accepts no more data, because the hash is not created as a reusable one.
 */
#include "platform/sha256.h"

// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

#include <algorithm>
#include <new>
#include <vector>

namespace varnex {

struct Sha256::State {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    std::vector<UCHAR> object;  // the hash object's memory, which BCrypt leaves to its caller
    // The hash goes before its provider, and before the vector that holds its memory, which is
    // freed only after this body.
    ~State() {
        if (hash != nullptr) BCryptDestroyHash(hash);
        if (algorithm != nullptr) BCryptCloseAlgorithmProvider(algorithm, 0);
    }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
    State& s = *state_;
    DWORD object_size = 0;
    ULONG got = 0;
    // When a step throws, state_ is already built, so its destructor closes whatever was opened.
    if (BCryptOpenAlgorithmProvider(&s.algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) < 0 ||
        BCryptGetProperty(s.algorithm, BCRYPT_OBJECT_LENGTH, reinterpret_cast<PUCHAR>(&object_size),
                          sizeof object_size, &got, 0) < 0)
        throw std::bad_alloc();
    s.object.resize(object_size);
    if (BCryptCreateHash(s.algorithm, &s.hash, s.object.data(), object_size, nullptr, 0, 0) < 0)
        throw std::bad_alloc();
}

Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::update(std::span<const uint8_t> bytes) {
    // BCryptHashData takes a ULONG length: large blocks go in pieces.
    constexpr size_t kPiece = 1u << 30;
    for (size_t at = 0; at < bytes.size(); at += kPiece) {
        // 2.5 GiB goes as 1, 1 and 0.5 GiB.
        const size_t n = std::min(kPiece, bytes.size() - at);
        BCryptHashData(state_->hash, const_cast<PUCHAR>(bytes.data() + at), static_cast<ULONG>(n), 0);
    }
}

Sha256Digest Sha256::finish() {
    Sha256Digest digest{};
    BCryptFinishHash(state_->hash, digest.data(), static_cast<ULONG>(digest.size()), 0);
    return digest;
}

}  // namespace varnex
