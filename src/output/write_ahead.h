// Files written ahead on worker threads: each job makes an unnamed file in
// the output directory and writes its bytes, while the run goes on with the
// next entries; the run names the files itself, in order, at their turn.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/output_directory.h"

namespace varnex {

// One file to write: its own copy of the bytes (kept for the file's turn,
// which writes them again when the job could not), and what the job made.
struct AheadJob {
    std::unique_ptr<uint8_t[]> bytes;
    int32_t size = 0;
    PendingFile file;
    bool written = false;  // every byte is in file
    bool done = false;     // guarded by the pool's lock
};

// A few worker threads, started with the first job and joined by the
// destructor, which waits for the jobs being run and skips those not yet
// taken. A job and the directory stay alive until the job is waited for or
// the pool is gone; the directory is used by the run's own thread between.
class WriteAhead {
public:
    explicit WriteAhead(unsigned workers) : workers_(workers) {}
    ~WriteAhead();
    WriteAhead(const WriteAhead&) = delete;
    WriteAhead& operator=(const WriteAhead&) = delete;

    void start(AheadJob& job, const OutputDirectory& dir);
    // Returns when the job is done: done by a worker, or here when no
    // worker has taken it yet.
    void wait(AheadJob& job);
    // Drops the jobs not yet taken and waits for those being run.
    void stop();

private:
    struct Queued {
        AheadJob* job;
        const OutputDirectory* dir;
    };
    void work();
    static void run(const Queued& queued);

    static constexpr size_t kWakeFor = 4;  // jobs queued before an idle thread is woken

    unsigned workers_;
    std::vector<std::thread> threads_;
    std::mutex lock_;
    std::condition_variable work_;  // a job queued, or the pool stopping
    std::condition_variable done_;  // a job done, told only while one is awaited
    std::deque<Queued> queue_;
    unsigned idle_ = 0;           // workers waiting for a job
    const AheadJob* awaited_ = nullptr;
    bool stopping_ = false;
};

}  // namespace varnex
