// SHA-256 digests, which the work folder's manifest keeps of every file it
// wrote and of every base file, so that a later pack can tell an edit and a
// changed base apart from the files as they were. The body is the host's
// own library (OpenSSL's libcrypto on POSIX, BCrypt on Windows).
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace varnex {

using Sha256Digest = std::array<uint8_t, 32>;

// A digest taken piece by piece. Move-only: it owns the host's hash state.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(std::span<const uint8_t> bytes);
    // The digest of everything given; the object takes no more bytes after.
    Sha256Digest finish();

    struct State;

private:
    std::unique_ptr<State> state_;
};

Sha256Digest sha256(std::span<const uint8_t> bytes);

// The digest as 64 lower-case hexadecimal digits.
std::string sha256_hex(const Sha256Digest& digest);
std::string sha256_hex(std::span<const uint8_t> bytes);

}  // namespace varnex
