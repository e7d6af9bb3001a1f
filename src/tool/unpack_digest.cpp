#include "tool/unpack_digest.h"

#include "platform/sha256.h"

namespace varnex {
namespace {

// Entries under this are copied so that the walk never waits for their
// digest (a copy costs a tenth of the digest); larger ones would cost
// memory and a copy as long as the write, so the walk waits for them after
// their write instead.
constexpr size_t kCopiedBytes = 1024 * 1024;
// The copies waiting at most: the walk waits past it.
constexpr size_t kQueuedBytes = 8 * 1024 * 1024;

}  // namespace

EntryDigests::~EntryDigests() {
    if (!thread_.joinable()) return;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void EntryDigests::add(size_t slot, std::span<const uint8_t> bytes) {
    Job job;
    job.slot = slot;
    const bool copied = bytes.size() < kCopiedBytes;
    if (copied) {
        job.copy.assign(bytes.begin(), bytes.end());
        job.bytes = job.copy;
    } else {
        job.bytes = bytes;
        job.borrowed = true;
    }
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    {
        std::unique_lock<std::mutex> hold(lock_);
        if (copied) {
            wake_.wait(hold, [this] { return queued_bytes_ <= kQueuedBytes; });
            queued_bytes_ += job.copy.size();
        } else {
            ++borrowed_;
        }
        jobs_.push_back(std::move(job));
    }
    wake_.notify_all();
}

void EntryDigests::settle() {
    std::unique_lock<std::mutex> hold(lock_);
    wake_.wait(hold, [this] { return borrowed_ == 0; });
}

std::vector<std::string> EntryDigests::finish() {
    std::unique_lock<std::mutex> hold(lock_);
    wake_.wait(hold, [this] { return jobs_.empty() && !busy_; });
    return std::move(digests_);
}

void EntryDigests::run() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        wake_.wait(hold, [this] { return !jobs_.empty() || stop_; });
        if (stop_) return;  // what is queued is no longer wanted
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        hold.unlock();
        std::string digest = sha256_hex(job.bytes);
        hold.lock();
        busy_ = false;
        if (digests_.size() <= job.slot) digests_.resize(job.slot + 1);
        digests_[job.slot] = std::move(digest);
        if (job.borrowed)
            --borrowed_;
        else
            queued_bytes_ -= job.copy.size();
        wake_.notify_all();
    }
}

}  // namespace varnex
