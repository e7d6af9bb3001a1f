#include "tool/unpack_progress.h"

#include <cstdio>

#include "platform/console.h"

namespace varnex {
namespace {

std::string mib(double bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MiB", bytes / (1024.0 * 1024.0));
    return text;
}

}  // namespace

std::string progress_text(int containers_done, int containers_all, long long entries_done, long long entries_all,
                          long long bytes, double seconds) {
    std::string text = "unpack: " + std::to_string(containers_done) + " of " + std::to_string(containers_all) +
                       " containers, " + std::to_string(entries_done) + " of " + std::to_string(entries_all) +
                       " entries, " + mib(static_cast<double>(bytes)) + " written";
    if (seconds > 0) text += ", " + mib(static_cast<double>(bytes) / seconds) + "/s";
    return text;
}

ProgressLine::ProgressLine(const UnpackCounters& counters)
    : counters_(counters), start_(std::chrono::steady_clock::now()) {
    // At once, before any line of the run, then ten times a second: even a
    // short run shows its line.
    draw();
    thread_ = std::thread([this] { run(); });
}

ProgressLine::~ProgressLine() {
    {
        const std::lock_guard<std::mutex> hold(lock_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
    erase();
}

void ProgressLine::run() {
    std::unique_lock<std::mutex> hold(lock_);
    while (!wake_.wait_for(hold, std::chrono::milliseconds(100), [this] { return stop_; })) draw();
}

void ProgressLine::draw() {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const std::string text =
        progress_text(counters_.containers_done.load(), counters_.containers_all, counters_.entries_done.load(),
                      counters_.entries_all.load(), counters_.bytes_written.load(), seconds);
    // Spaces over what a longer line before left: no terminal control
    // sequence is needed, so every console shows it alike.
    std::string line(1, '\r');
    line += text;
    if (text.size() < shown_) line.append(shown_ - text.size(), ' ');
    console_err(line);
    shown_ = text.size();
}

void ProgressLine::erase() {
    if (shown_ == 0) return;
    std::string blank(shown_ + 2, ' ');
    blank.front() = '\r';
    blank.back() = '\r';
    console_err(blank);
    shown_ = 0;
}

}  // namespace varnex
