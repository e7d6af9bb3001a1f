// Files written ahead on worker threads: each job makes an unnamed file in
// the output directory and writes its bytes, while the run goes on with the
// next entries; the run names the files itself, in order, at their turn.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "output/output_file.h"
#include "platform/output_directory.h"

namespace varnex {

// One file to write: its own copy of the bytes (kept for the file's turn,
// which writes them again when the job could not), and what the job made.
// Shared with the worker that runs it, which may still be writing a file of
// its own after the waiting thread took the job over and moved on.
struct AheadJob {
    std::unique_ptr<uint8_t[]> bytes;
    int32_t size = 0;
    const OutputDirectory* dir = nullptr;  // set by start

    // The file to name and whether every byte is in it: the worker's, or
    // the one the waiting thread made in its place.
    PendingFile& file() { return taken_over ? *own : made; }
    bool written() const { return taken_over ? own_written : made_written; }

    PendingFile made;  // by the worker
    bool made_written = false;
    std::optional<PendingFile> own;  // by the waiting thread
    bool own_written = false;
    bool taken_over = false;
    std::atomic<bool> done{false};  // set under the pool's lock, read without it while waiting
};

// A few worker threads, started with the first job and joined by the
// destructor, which waits for the jobs being run and skips those not yet
// taken. The directory stays alive while a worker may use it (see settle);
// the run's own thread uses it between.
class WriteAhead {
public:
    // How a job's file is made: write_ahead, or a stand-in of a test's.
    using MakeFile = bool (*)(const OutputDirectory& dir, const uint8_t* block, int32_t size, PendingFile& file);

    explicit WriteAhead(unsigned workers, MakeFile make = write_ahead) : workers_(workers), make_(make) {}
    ~WriteAhead();
    WriteAhead(const WriteAhead&) = delete;
    WriteAhead& operator=(const WriteAhead&) = delete;

    void start(std::shared_ptr<AheadJob> job, const OutputDirectory& dir);
    // Returns when the job is done: by a worker, or here when no worker has
    // taken it yet, or here again when the worker that took it does not end
    // within a moment (a worker the system has put aside would otherwise
    // hold up every file after it); the worker's file is then dropped. When
    // the file cannot be made here either, the worker's end is awaited and
    // its file stands, as though the job had not been taken over: a failed
    // write is written again at its turn with no copy of ours holding room.
    void wait(AheadJob& job);
    // Returns when no worker is running a job (one taken over may still
    // be): before the directory is closed or replaced.
    void settle();
    // Drops the jobs not yet taken and waits for those being run.
    void stop();

private:
    void work();

    static constexpr size_t kWakeFor = 4;  // jobs queued before an idle thread is woken

    unsigned workers_;
    MakeFile make_;
    std::vector<std::thread> threads_;
    std::mutex lock_;
    std::condition_variable work_;  // a job queued, or the pool stopping
    std::condition_variable done_;  // a job done, told only while one is awaited
    std::condition_variable idle_all_;  // no job running, told only while settling
    std::deque<std::shared_ptr<AheadJob>> queue_;
    // A job queued or the pool stopping: set under the lock, read without
    // it by the workers looking for a job.
    std::atomic<bool> wanted_{false};
    unsigned looking_ = 0;  // workers looking for a job before they sleep
    unsigned idle_ = 0;     // workers asleep until a job comes
    unsigned running_ = 0;  // jobs being run by workers
    const AheadJob* awaited_ = nullptr;
    bool settling_ = false;
    bool stopping_ = false;
};

}  // namespace varnex
