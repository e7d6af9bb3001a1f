#include "drivers/convert.h"

#include <algorithm>
#include <deque>
#include <memory>

#include "drivers/archive_pair.h"
#include "drivers/data_file_run.h"
#include "drivers/held_output.h"
#include "drivers/progress.h"
#include "output/output_dir_argument.h"
#include "output/output_file.h"
#include "output/write_ahead.h"
#include "platform/processors.h"

namespace varnex {
namespace {

// Files written ahead wait for their names in at most this many, holding at
// most this many bytes between them; a larger file is written at its turn.
constexpr size_t kAheadFiles = 16;
constexpr int64_t kAheadBytes = int64_t{4} << 20;
// Threads writing ahead: the creation of files is the kernel's work, which
// a few threads overlap well and more do not.
constexpr unsigned kMostWorkers = 2;

unsigned ahead_workers() {
    const unsigned usable = usable_processors();
    return usable <= 1 ? 0 : usable - 1 < kMostWorkers ? usable - 1 : kMostWorkers;
}

struct AheadFile {
    std::string name;
    std::shared_ptr<AheadJob> job = std::make_shared<AheadJob>();
    size_t mark = 0;  // the held output up to its progress line
};

// Writes the entries in record order, the files that may be written ahead
// on the pool's threads: the entry's progress line and everything said
// after it are held until the files before it have their names, so that
// what is shown and what is named are as when each file is written at its
// turn.
class EntryWriter {
public:
    EntryWriter(const RunContext& run, HeldOutput& held, const std::string& out_dir)
        : run_(run), held_(held), out_{out_dir, run.free_space, run.text, std::nullopt}, workers_(ahead_workers()), pool_(workers_) {}
    ~EntryWriter() { pool_.stop(); }

    bool visit(LoadedEntry& e) {
        if (e.failed()) {
            if (finish() && e.diagnostic) held_.diagnostic(*e.diagnostic);
            return false;
        }
        std::string line = progress_line(e.name, e.stored_size, e.size, run_.text);
        if (e.size <= kAheadBytes && workers_ > 0 && reserve_room_ahead(out_, e.name, e.size)) {
            while (ahead_.size() >= kAheadFiles || ahead_bytes_ + e.size > kAheadBytes)
                if (!name_next()) return false;
            held_.hold();
            held_.text(std::move(line));
            auto file = std::make_unique<AheadFile>();
            file->name = e.name;
            file->mark = held_.mark();
            file->job->size = e.size;
            file->job->bytes.reset(new uint8_t[e.size > 0 ? e.size : 1]);
            if (e.size > 0) std::copy_n(e.block.data(), e.size, file->job->bytes.get());
            ahead_bytes_ += e.size;
            pool_.start(file->job, *out_.handle);
            ahead_.push_back(std::move(file));
            return true;
        }
        if (!finish()) return false;
        // A worker may still be making a file that was made here in its
        // place; this file may close the directory (another disk).
        pool_.settle();
        held_.text(std::move(line));
        return write_output_file(held_.shown(), out_, e.name, e.block.data(), e.size);
    }

    // Names every file written ahead and shows what is held; false after
    // a failure (reported, and what came after it dropped).
    bool finish() {
        while (!ahead_.empty())
            if (!name_next()) return false;
        held_.release();
        return true;
    }

private:
    bool name_next() {
        AheadFile& file = *ahead_.front();
        held_.show_to(file.mark);
        AheadJob& job = *file.job;
        pool_.wait(job);
        const bool named =
            name_written_file(held_.shown(), out_, file.name, job.file(), job.written(), job.bytes.get(), job.size);
        ahead_bytes_ -= job.size;
        if (!named) {
            // Nothing after a failure is named or shown; the jobs go before
            // the files they write.
            pool_.stop();
            ahead_.clear();
            held_.drop();
            return false;
        }
        ahead_.pop_front();
        return true;
    }

    const RunContext& run_;
    HeldOutput& held_;
    OutputTarget out_;
    std::deque<std::unique_ptr<AheadFile>> ahead_;
    int64_t ahead_bytes_ = 0;
    unsigned workers_;
    WriteAhead pool_;  // after what its jobs use, so that it stops first
};

// Writes every selected entry; false at the first failure.
bool write_entries(const RunContext& run, HeldOutput& held, const EntrySource& entries, const std::string& out_dir) {
    EntryWriter writer(run, held, out_dir);
    const HeapCheck heap_check{run.heap, held};
    if (!walk_entries(entries, &heap_check, [&](LoadedEntry& e) { return writer.visit(e); })) return false;
    return writer.finish();
}

// The run's files kept open between loads where the host can, and its
// messages, held while files are written ahead.
struct KeptRun {
    explicit KeptRun(const RunContext& run)
        : kept(run.files.kept_open()),
          held(run.reporter),
          context{held, kept ? *kept : run.files, run.heap, run.free_space, run.text} {}
    std::unique_ptr<InputFiles> kept;
    HeldOutput held;
    RunContext context;
};

// What varnex says of a pair that did not open for the conversion.
void report_opening(Reporter& r, const ArchivePair& pair) {
    if (pair.stage == PairStage::bad_conversion_name) r.notice(msg::conversion_file_unknown);
    if (pair.diagnostic) r.diagnostic(*pair.diagnostic);
    if (pair.stage == PairStage::no_palette) r.notice(msg::no_palette);
}

// What varnex says of a data file that did not open for the conversion.
void report_opening(Reporter& r, const DataFile& data) {
    if (data.diagnostic) r.diagnostic(*data.diagnostic);
    if (data.stage == DataStage::no_index) r.notice(msg::index_unreadable);
    if (data.stage == DataStage::no_palette) r.notice(msg::no_palette);
}

}  // namespace

int convert_archive_pair(const RunContext& given, const std::string& control, const std::string& conversion,
                         std::optional<std::string> output_dir, uint8_t control_group) {
    KeptRun kept(given);
    const RunContext& run = kept.context;
    const std::optional<std::string> out_dir = prepare_output_dir(run.reporter, output_dir, run.text);
    if (!out_dir) return 1;
    const ArchivePair pair = open_archive_pair(run.reading(), run.text, control, conversion, control_group, false);
    if (pair.stage != PairStage::ready) {
        report_opening(run.reporter, pair);
        return 1;
    }
    return write_entries(run, kept.held, conversion_entries(run.reading(), pair), *out_dir) ? 0 : 1;
}

int convert_data_file(const RunContext& given, const std::string& data_file, std::optional<std::string> output_dir) {
    KeptRun kept(given);
    const RunContext& run = kept.context;
    const std::optional<std::string> out_dir = prepare_output_dir(run.reporter, output_dir, run.text);
    if (!out_dir) return 1;
    const DataFile data = open_data_file(run.reading(), run.text, data_file);
    if (data.stage != DataStage::ready) {
        report_opening(run.reporter, data);
        return 1;
    }
    return write_entries(run, kept.held, data_file_entries(run.reading(), data), *out_dir) ? 0 : 1;
}

}  // namespace varnex
