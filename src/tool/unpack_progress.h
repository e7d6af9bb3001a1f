// unpack's progress line on a terminal's standard error: the containers
// and entries done of all, the bytes written and the rate, redrawn at most ten
// times a second on a thread of its own and erased at the end. The lines
// of the run go out between two drawings, never through one.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace varnex {

struct UnpackCounters {
    int containers_all = 0;
    std::atomic<int> containers_done{0};
    std::atomic<long long> entries_done{0};
    // Every opened container's entries, less those of a container skipped
    // before its walk.
    std::atomic<long long> entries_all{0};
    std::atomic<long long> bytes_written{0};
};

// The line's text for these figures after seconds.
std::string progress_text(int containers_done, int containers_all, long long entries_done, long long entries_all,
                          long long bytes, double seconds);

class ProgressLine {
public:
    explicit ProgressLine(const UnpackCounters& counters);
    ~ProgressLine();  // erases the line
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Runs print with the line erased; the next drawing comes after it.
    template <class Print>
    void between(Print&& print) {
        const std::lock_guard<std::mutex> hold(lock_);
        erase();
        print();
    }

private:
    void draw();
    void erase();
    void run();

    const UnpackCounters& counters_;
    std::chrono::steady_clock::time_point start_;
    std::mutex lock_;
    std::condition_variable wake_;
    bool stop_ = false;
    size_t shown_ = 0;  // columns of the line on the screen
    std::thread thread_;
};

}  // namespace varnex
