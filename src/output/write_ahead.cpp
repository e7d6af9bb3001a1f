#include "output/write_ahead.h"

#include "output/output_file.h"

namespace varnex {

WriteAhead::~WriteAhead() { stop(); }

void WriteAhead::start(AheadJob& job, const OutputDirectory& dir) {
    {
        const std::lock_guard<std::mutex> guard(lock_);
        job.done = false;
        queue_.push_back(Queued{&job, &dir});
        // Threads start as jobs come. Each wake-up is a system call on both
        // sides, dearer than a small file: an idle thread is woken only for
        // a few jobs at once, and a job still queued at its turn is done by
        // the thread that waits for it.
        if (threads_.size() < workers_ && idle_ == 0) {
            threads_.emplace_back([this] { work(); });
            return;
        }
        if (idle_ == 0 || queue_.size() < kWakeFor) return;
    }
    work_.notify_one();
}

void WriteAhead::wait(AheadJob& job) {
    std::unique_lock<std::mutex> guard(lock_);
    for (auto at = queue_.begin(); at != queue_.end(); ++at) {
        if (at->job != &job) continue;
        const Queued mine = *at;
        queue_.erase(at);
        guard.unlock();
        run(mine);
        guard.lock();
        job.done = true;
        return;
    }
    awaited_ = &job;
    done_.wait(guard, [&] { return job.done; });
    awaited_ = nullptr;
}

void WriteAhead::stop() {
    {
        const std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
        queue_.clear();
    }
    work_.notify_all();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
    stopping_ = false;
}

void WriteAhead::run(const Queued& queued) {
    queued.job->written = write_ahead(*queued.dir, queued.job->bytes.get(), queued.job->size, queued.job->file);
}

void WriteAhead::work() {
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        ++idle_;
        work_.wait(guard, [&] { return stopping_ || !queue_.empty(); });
        --idle_;
        if (stopping_) return;
        const Queued next = queue_.front();
        queue_.pop_front();
        guard.unlock();
        run(next);
        guard.lock();
        next.job->done = true;
        if (awaited_ == next.job) done_.notify_one();
    }
}

}  // namespace varnex
