#include "platform/sha256.h"

#include <openssl/evp.h>

#include <new>

namespace varnex {

struct Sha256::State {
    EVP_MD_CTX* context = nullptr;
    ~State() { EVP_MD_CTX_free(context); }
};

namespace {

// The algorithm fetched from libcrypto's provider once for the process.
// EVP_sha256() alone makes every new context look it up again, under a
// lock that all threads share: unpack's threads, each digesting its own
// files, spent most of their waiting there.
const EVP_MD* sha256_method() {
    static EVP_MD* const fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return fetched;
}

}  // namespace

Sha256::Sha256() : state_(std::make_unique<State>()) {
    const EVP_MD* method = sha256_method();
    state_->context = EVP_MD_CTX_new();
    // All fail only when libcrypto cannot allocate.
    if (method == nullptr || state_->context == nullptr || EVP_DigestInit_ex(state_->context, method, nullptr) != 1)
        throw std::bad_alloc();
}

Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::update(std::span<const uint8_t> bytes) {
    if (!bytes.empty()) EVP_DigestUpdate(state_->context, bytes.data(), bytes.size());
}

Sha256Digest Sha256::finish() {
    Sha256Digest digest{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(state_->context, digest.data(), &length);
    return digest;
}

}  // namespace varnex
