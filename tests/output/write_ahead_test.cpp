#include "output/write_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "diagnostics/reporter.h"
#include "output/output_file.h"
#include "support/formats.h"
#include "support/scratch.h"

namespace varnex::test {
namespace {

namespace fs = std::filesystem;

size_t open_descriptors() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

std::shared_ptr<AheadJob> job_of(const Bytes& bytes) {
    auto job = std::make_shared<AheadJob>();
    job->size = static_cast<int32_t>(bytes.size());
    job->bytes.reset(new uint8_t[bytes.size() + 1]);
    std::copy(bytes.begin(), bytes.end(), job->bytes.get());
    return job;
}

// A directory that has made one unnamed file, as the first file of a run
// makes it; null where the file system makes none.
std::unique_ptr<OutputDirectory> unnamed_directory(const std::string& path) {
    auto dir = std::make_unique<OutputDirectory>(path, nullptr);
    PendingFile first;
    if (dir->create_temporary(first) != 0 || !dir->makes_unnamed_files()) return nullptr;
    dir->discard(first);
    return dir;
}

// Jobs waited for in order, some done by workers and some by the waiter,
// each hold their bytes; a pool stopped with jobs queued and running
// leaves no file and no descriptor behind.
TEST(WriteAhead, JobsWaitedInOrderHoldTheirBytesAndStoppingLeavesNothing) {
    ScratchDir scratch;
    const std::unique_ptr<OutputDirectory> dir = unnamed_directory(scratch.path() + "/");
    if (!dir) GTEST_SKIP() << "no unnamed files here";
    const size_t descriptors = open_descriptors();
    {
        WriteAhead pool(2);
        std::vector<std::shared_ptr<AheadJob>> jobs;
        for (int i = 0; i < 64; ++i) {
            jobs.push_back(job_of(plain_data(1 + i * 301 % 70000, static_cast<uint8_t>(i))));
            pool.start(jobs.back(), *dir);
        }
        for (int i = 0; i < 64; ++i) {
            pool.wait(*jobs[i]);
            ASSERT_TRUE(jobs[i]->written()) << i;
            ASSERT_EQ(dir->commit(jobs[i]->file(), "F" + std::to_string(i)), 0) << i;
        }
        for (int i = 0; i < 64; ++i)
            EXPECT_EQ(read_file(scratch / ("F" + std::to_string(i))), plain_data(1 + i * 301 % 70000, static_cast<uint8_t>(i)));

        std::vector<std::shared_ptr<AheadJob>> dropped;
        for (int i = 0; i < 200; ++i) {
            dropped.push_back(job_of(plain_data(5000)));
            pool.start(dropped.back(), *dir);
        }
        pool.stop();
    }
    EXPECT_EQ(open_descriptors(), descriptors);
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path()), fs::directory_iterator()), 64);
}

// A worker that the system puts aside in the middle of a job: the first
// file it makes waits until the test lets it go on.
std::mutex g_held_lock;
std::condition_variable g_held_change;
bool g_held_taken = false;
bool g_held_go = false;

bool held_first_file(const OutputDirectory& dir, const uint8_t* block, int32_t size, PendingFile& file) {
    {
        std::unique_lock<std::mutex> guard(g_held_lock);
        if (!g_held_taken) {
            g_held_taken = true;
            g_held_change.notify_all();
            g_held_change.wait(guard, [] { return g_held_go; });
        }
    }
    return write_ahead(dir, block, size, file);
}

// A job whose worker does not come back is made by the waiting thread: its
// file is named with every byte, the run goes on while the worker is held
// (the job kept alive for it even once the waiter has let it go), and the
// worker's own file goes with no name and no descriptor left.
TEST(WriteAhead, AJobHeldUpOnItsWorkerIsMadeByTheWaiterAndTheWorkersFileDropped) {
    ScratchDir scratch;
    const std::unique_ptr<OutputDirectory> dir = unnamed_directory(scratch.path() + "/");
    if (!dir) GTEST_SKIP() << "no unnamed files here";
    const size_t descriptors = open_descriptors();
    {
        WriteAhead pool(1, held_first_file);
        std::shared_ptr<AheadJob> held = job_of(plain_data(3000, 7));
        pool.start(held, *dir);
        {
            std::unique_lock<std::mutex> guard(g_held_lock);
            g_held_change.wait(guard, [] { return g_held_taken; });
        }
        pool.wait(*held);
        ASSERT_TRUE(held->written());
        ASSERT_EQ(dir->commit(held->file(), "HELD"), 0);
        held.reset();
        // The next jobs wait in the queue behind the held worker and are
        // made by the waiter too.
        for (int i = 0; i < 3; ++i) {
            const std::shared_ptr<AheadJob> next = job_of(plain_data(100 + i, static_cast<uint8_t>(i)));
            pool.start(next, *dir);
            pool.wait(*next);
            ASSERT_TRUE(next->written());
            ASSERT_EQ(dir->commit(next->file(), "N" + std::to_string(i)), 0);
        }
        {
            const std::lock_guard<std::mutex> guard(g_held_lock);
            g_held_go = true;
        }
        g_held_change.notify_all();
        pool.settle();
        EXPECT_EQ(open_descriptors(), descriptors);
    }
    EXPECT_EQ(read_file(scratch / "HELD"), plain_data(3000, 7));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(read_file(scratch / ("N" + std::to_string(i))), plain_data(100 + i, static_cast<uint8_t>(i)));
    EXPECT_EQ(open_descriptors(), descriptors);
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path()), fs::directory_iterator()), 4);
}

// Counts what it is told: nothing, when every file is written.
struct CountingReporter final : Reporter {
    void diagnostic(const Diagnostic&) override { ++told; }
    void notice(const Message&) override { ++told; }
    void prompt(const Message&) override { ++told; }
    int told = 0;
};

std::vector<int64_t> g_figures;
size_t g_measures = 0;

int64_t counted_query(const std::string&) { return g_figures[std::min(g_measures++, g_figures.size() - 1)]; }

// Files reserved ahead take their room from the count as writing them at
// their turn would: the measures come at the same files either way.
TEST(WriteAhead, ReservedRoomMeasuresAtTheSameFiles) {
    ScratchDir scratch;
    if (!unnamed_directory(scratch.path() + "/")) GTEST_SKIP() << "no unnamed files here";
    const int32_t size = 300000;
    // Room for a handful of files beyond the spare room, then for plenty.
    g_figures = {kRoomToSpare + 5 * size, kRoomToSpare + 4 * size, int64_t{1} << 40};
    CountingReporter reporter;
    const auto measured_at = [&](bool ahead) {
        ScratchDir out_dir;
        g_measures = 0;
        OutputTarget out{out_dir.path() + "/", counted_query, TextMode::bytes, std::nullopt};
        std::vector<size_t> at;
        const Bytes bytes = plain_data(size);
        for (int i = 0; i < 12; ++i) {
            const size_t before = g_measures;
            const std::string name = "F" + std::to_string(i);
            PendingFile file;
            if (ahead && reserve_room_ahead(out, name, size)) {
                EXPECT_TRUE(write_ahead(*out.handle, bytes.data(), size, file));
                EXPECT_TRUE(name_written_file(reporter, out, name, file, true, bytes.data(), size));
            } else {
                EXPECT_TRUE(write_output_file(reporter, out, name, bytes.data(), size));
            }
            if (g_measures != before) at.push_back(static_cast<size_t>(i));
        }
        return at;
    };
    const std::vector<size_t> each_at_its_turn = measured_at(false);
    EXPECT_GE(each_at_its_turn.size(), 3u);
    EXPECT_EQ(measured_at(true), each_at_its_turn);
    EXPECT_EQ(reporter.told, 0);
}

}  // namespace
}  // namespace varnex::test
