// The SHA-256 of every file unpack writes, taken on a thread beside the
// walk: the digests for the manifest and the writes to the file system then
// cost about the longer of the two, not their sum.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace varnex {

class EntryDigests {
public:
    EntryDigests() = default;
    ~EntryDigests();  // joins the thread, when one was started
    EntryDigests(const EntryDigests&) = delete;
    EntryDigests& operator=(const EntryDigests&) = delete;

    // Starts the digest of slot's bytes. Those under 1 MiB are copied and
    // taken while the caller goes on; larger ones are read where they are,
    // and must stay as they are until settle().
    void add(size_t slot, std::span<const uint8_t> bytes);
    // Returns once no digest reads the caller's bytes any more.
    void settle();
    // Every slot's digest as hexadecimal digits (empty for a slot never
    // added), once all are taken.
    std::vector<std::string> finish();

private:
    struct Job {
        size_t slot = 0;
        std::vector<uint8_t> copy;
        std::span<const uint8_t> bytes;  // the copy's, or the caller's
        bool borrowed = false;           // the caller's
    };
    void run();

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    size_t queued_bytes_ = 0;  // in copies waiting
    size_t borrowed_ = 0;      // jobs reading the caller's bytes, queued or running
    bool busy_ = false;        // the thread is taking a digest
    bool stop_ = false;
    std::vector<std::string> digests_;
    std::thread thread_;
};

}  // namespace varnex
