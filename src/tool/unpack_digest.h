// The SHA-256 of an entry's bytes taken on a thread beside the one that
// writes them: the digest for the manifest and the write to the file
// system then cost the longer of the two, not their sum.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <thread>

namespace varnex {

class SideDigest {
public:
    SideDigest() = default;
    ~SideDigest();  // joins the thread, when one was started
    SideDigest(const SideDigest&) = delete;
    SideDigest& operator=(const SideDigest&) = delete;

    // Starts the digest of bytes, which must stay as they are until
    // result() returns; those under 1 MiB are taken there, on the caller's
    // thread.
    void start(std::span<const uint8_t> bytes);
    // The digest as hexadecimal digits, once it is taken.
    std::string result();

private:
    void run();

    std::span<const uint8_t> bytes_;
    bool beside_ = false;  // bytes_ go to the thread
    std::string digest_;
    std::mutex lock_;
    std::condition_variable wake_;
    bool pending_ = false;  // a digest for the thread to take
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace varnex
