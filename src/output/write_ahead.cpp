#include "output/write_ahead.h"

#include <chrono>

namespace varnex {
namespace {

// How long a waiting thread watches a job that a worker is running before
// it writes the file itself: about what one small file takes to make, so
// that a worker that is running finishes first, and one that the system has
// put aside costs the run no more than that file.
constexpr std::chrono::microseconds kWatchRunning{30};

// How long a worker that finds no job looks for the next one before it
// sleeps. Waking a sleeping worker costs the run's thread a system call,
// dearer than a small file, and the run hands out small files every few
// tens of microseconds.
constexpr std::chrono::microseconds kLookForWork{100};

// Whether the flag is set within the limit, watched without sleeping.
bool set_within(const std::atomic<bool>& flag, std::chrono::microseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        for (int i = 0; i < 64; ++i)
            if (flag.load(std::memory_order_acquire)) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
    }
}

}  // namespace

WriteAhead::~WriteAhead() { stop(); }

void WriteAhead::start(std::shared_ptr<AheadJob> job, const OutputDirectory& dir) {
    {
        const std::lock_guard<std::mutex> guard(lock_);
        job->done.store(false, std::memory_order_relaxed);
        job->dir = &dir;
        queue_.push_back(std::move(job));
        wanted_.store(true, std::memory_order_relaxed);
        // Threads start as jobs come. Each wake-up is a system call on both
        // sides, dearer than a small file: a thread still looking for work
        // takes the job unwoken, a sleeping one is woken only for a few jobs
        // at once, and a job still queued at its turn is done by the thread
        // that waits for it.
        if (threads_.size() < workers_ && idle_ == 0) {
            threads_.emplace_back([this] { work(); });
            return;
        }
        if (idle_ == 0 || looking_ > 0 || queue_.size() < kWakeFor) return;
    }
    work_.notify_one();
}

void WriteAhead::wait(AheadJob& job) {
    std::unique_lock<std::mutex> guard(lock_);
    for (auto at = queue_.begin(); at != queue_.end(); ++at) {
        if (at->get() != &job) continue;
        const std::shared_ptr<AheadJob> mine = std::move(*at);
        queue_.erase(at);
        wanted_.store(!queue_.empty(), std::memory_order_relaxed);
        guard.unlock();
        job.made_written = make_(*job.dir, job.bytes.get(), job.size, job.made);
        guard.lock();
        job.done.store(true, std::memory_order_relaxed);
        return;
    }
    if (job.done.load(std::memory_order_relaxed)) return;
    guard.unlock();
    if (set_within(job.done, kWatchRunning)) return;
    // Sleeping here would wait for the worker's next turn on a processor,
    // which under load comes late: the file is made here instead. The
    // worker goes on with its own copy of the job and its file is dropped
    // with the job.
    guard.lock();
    if (job.done.load(std::memory_order_relaxed)) return;
    job.taken_over = true;
    guard.unlock();
    job.own.emplace();
    job.own_written = make_(*job.dir, job.bytes.get(), job.size, *job.own);
    if (job.own_written) return;
    job.own.reset();
    guard.lock();
    awaited_ = &job;
    done_.wait(guard, [&] { return job.done.load(std::memory_order_relaxed); });
    awaited_ = nullptr;
    job.taken_over = false;
}

void WriteAhead::settle() {
    std::unique_lock<std::mutex> guard(lock_);
    settling_ = true;
    idle_all_.wait(guard, [&] { return running_ == 0; });
    settling_ = false;
}

void WriteAhead::stop() {
    {
        const std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
        queue_.clear();
        wanted_.store(true, std::memory_order_relaxed);
    }
    work_.notify_all();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
    stopping_ = false;
    wanted_.store(false, std::memory_order_relaxed);
}

void WriteAhead::work() {
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        if (!stopping_ && queue_.empty()) {
            ++looking_;
            guard.unlock();
            set_within(wanted_, kLookForWork);
            guard.lock();
            --looking_;
        }
        ++idle_;
        work_.wait(guard, [&] { return stopping_ || !queue_.empty(); });
        --idle_;
        if (stopping_) return;
        std::shared_ptr<AheadJob> next = std::move(queue_.front());
        queue_.pop_front();
        wanted_.store(!queue_.empty(), std::memory_order_relaxed);
        ++running_;
        guard.unlock();
        AheadJob& job = *next;
        job.made_written = make_(*job.dir, job.bytes.get(), job.size, job.made);
        guard.lock();
        job.done.store(true, std::memory_order_release);
        if (awaited_ == &job) done_.notify_one();
        if (next.use_count() == 1) {
            // Taken over and let go by the run: its file is dropped here,
            // outside the lock, which the run's thread may be waiting for.
            guard.unlock();
            next.reset();
            guard.lock();
        } else {
            next.reset();
        }
        --running_;
        if (settling_ && running_ == 0) idle_all_.notify_all();
    }
}

}  // namespace varnex
