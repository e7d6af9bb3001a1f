#include "tool/unpack_digest.h"

#include "platform/sha256.h"

namespace varnex {
namespace {

// Below this the overlap saves too little: the stored archive's 64 KiB
// entries ran no faster beside, and under load each waited on a thread
// the scheduler had put aside. A 24 MiB entry saves about a third.
constexpr size_t kBesideBytes = 1024 * 1024;

}  // namespace

SideDigest::~SideDigest() {
    if (!thread_.joinable()) return;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void SideDigest::start(std::span<const uint8_t> bytes) {
    bytes_ = bytes;
    beside_ = bytes.size() >= kBesideBytes;
    if (!beside_) return;
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    {
        const std::lock_guard<std::mutex> hold(lock_);
        pending_ = true;
    }
    wake_.notify_all();
}

std::string SideDigest::result() {
    if (!beside_) return sha256_hex(bytes_);
    std::unique_lock<std::mutex> hold(lock_);
    wake_.wait(hold, [this] { return !pending_; });
    return std::move(digest_);
}

void SideDigest::run() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        wake_.wait(hold, [this] { return pending_ || stop_; });
        if (stop_) return;
        const std::span<const uint8_t> bytes = bytes_;
        hold.unlock();
        std::string digest = sha256_hex(bytes);
        hold.lock();
        digest_ = std::move(digest);
        pending_ = false;
        wake_.notify_all();
    }
}

}  // namespace varnex
