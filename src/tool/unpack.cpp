#include "tool/unpack.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "base/folded_names.h"
#include "base/path_rule.h"
#include "base/printable.h"
#include "containers/archive_names.h"
#include "diagnostics/english.h"
#include "drivers/container_mode.h"
#include "drivers/data_file_run.h"
#include "drivers/inventory.h"
#include "output/output_file.h"
#include "output/output_set.h"
#include "platform/file_system.h"
#include "platform/input_files.h"
#include "platform/host_path.h"
#include "platform/huge_pages.h"
#include "drivers/inventory_texts.h"
#include "tool/name_glob.h"
#include "tool/unpack_digest.h"
#include "tool/unpack_progress.h"
#include "tool/work_files.h"

namespace varnex {
namespace {

// unpack never waits at varnex's disk-swap prompt: a full disk is a failed
// write of the entry, reported as any other. The figure is large enough
// that the count of the room never asks for a measure.
int64_t never_short(const std::string&) { return int64_t{1} << 60; }

// The reason a write of the output layer gave, as it reports it.
class WriteFailure final : public Reporter {
public:
    void diagnostic(const Diagnostic& d) override { why = d; }
    void notice(const Message& m) override { notice_words = m.english; }
    void prompt(const Message&) override {}

    std::optional<Diagnostic> why;
    const char* notice_words = nullptr;
};

// Where a container's files and base are found on the host.
struct Located {
    ManifestMode mode = ManifestMode::pair;
    std::vector<std::string> words;       // the inventory's: CTRL CONV, or FILE.DAT
    std::vector<std::string> base_hosts;  // control archive, conversion archive; or data file, index table
    std::string folder;                   // the container's file name on disk
};

// Found as varnex finds a file: as typed, else in any case of its letters.
std::string found_host(const std::string& word, TextMode dos) {
    const std::string as_typed = spelled_as_given(word, dos);
    FileIdentity id;
    return file_identity(as_typed, id) ? as_typed : host_path(word, dos);
}

Located locate(const UnpackContainer& c, TextMode dos) {
    Located l;
    if (container_mode(c.word, dos) == ContainerMode::data_file) {
        l.mode = ManifestMode::data;
        l.words = {c.word};
        l.base_hosts = {found_host(c.word, dos), found_host(index_table_path(c.word, dos), dos)};
    } else {
        const std::optional<PairNames> names = pair_names(c.word, dos);
        l.mode = names && names->shared ? ManifestMode::gr : ManifestMode::pair;
        l.words = {c.control.value_or(""), c.word};
        l.base_hosts = {found_host(l.words[0], dos), found_host(c.word, dos)};
    }
    l.folder = std::string(file_name_part(l.mode == ManifestMode::data ? l.base_hosts[0] : l.base_hosts[1], TextMode::utf8));
    return l;
}

// What unpacking one container gave: its lines and its manifest record.
struct ContainerRun {
    std::string out;
    std::string err;
    std::optional<ManifestContainer> record;
    bool failed = false;
};

class Unpacker final : public InventoryVisitor {
public:
    Unpacker(const UnpackOptions& options, const std::string& word, const std::string& folder_host,
             std::string folder_dos, ManifestContainer& record, ContainerRun& run, UnpackCounters& counters,
             long long expected)
        : options_(options), word_(word), folder_host_(folder_host),
          target_{std::move(folder_dos), never_short, options.text, std::nullopt}, record_(record), run_(run),
          counters_(counters), expected_(expected) {}

    bool opened = false;

    void head(const InventoryHead& head) override {
        if (head.unreadable_reason != nullptr) {
            std::string line = head.unreadable_reason;
            if (head.unreadable) line += ": " + english_text(*head.unreadable, options_.text);
            return skip(line);
        }
        if (head.palette_missing)
            return skip("no palette block (or a damaged entry where it is searched): varnex converts none of its entries");
        if (!make_directory(folder_host_)) {
            if (errno == EEXIST)
                return skip("its folder " + printable(folder_host_, options_.text) +
                            " exists already (left by an unpack that did not finish? remove it)");
            return skip("its folder " + printable(folder_host_, options_.text) + " cannot be made: " +
                        std::strerror(errno));
        }
        opened = true;
    }

    void entry(const InventoryEntry& e) override {
        if (!opened || e.control) return;
        ManifestEntry m;
        m.record = e.record;
        m.result = outcome_name(e.outcome);
        if (e.outcome == EntryOutcome::damaged) {
            m.error = entry_error_text(e, options_.text);
            error_line("record " + std::to_string(e.record) + ": " + *m.error);
            ++damaged_;
        } else {
            m.name = e.name;
            if (!included(e.name)) {
                m.left_out = true;
                m.error = "left out: no --include pattern matches its name";
                ++left_out_;
            } else {
                write(e, m);
            }
        }
        counters_.entries_done.fetch_add(1, std::memory_order_relaxed);
        record_.entries.push_back(std::move(m));
    }

    void finish() {
        // A later name that differs only in case replaced the earlier file,
        // as varnex's own writes do; a write that was tried removed it even
        // where it failed.
        const std::vector<std::string> digests = digests_.finish();
        for (const size_t slot : digested_) record_.entries[slot].sha256 = digests[slot];
        std::map<std::string, size_t> last;
        const TextMode dos = options_.text;
        for (size_t i = record_.entries.size(); i-- > 0;) {
            const ManifestEntry& e = record_.entries[i];
            if (!e.name || e.left_out) continue;
            const std::string key = fold_name(host_name(*e.name, options_.text), dos);
            const auto it = last.find(key);
            if (it != last.end()) record_.entries[i].replaced_by = record_.entries[it->second].record;
            else last.emplace(key, i);
        }
        run_.out = printable(word_, options_.text) + ": " + std::to_string(written_) + " written (" +
                   std::to_string(bytes_) + " bytes), " + std::to_string(damaged_) + " damaged, " +
                   std::to_string(failed_writes_) + " not written, " + std::to_string(left_out_) + " left out\n";
    }

private:
    void skip(const std::string& why) {
        error_line(why + "; skipped");
        run_.failed = true;
        counters_.entries_all.fetch_sub(expected_, std::memory_order_relaxed);
    }
    void error_line(const std::string& what) {
        run_.err += "varnex-tool: " + printable(word_, options_.text) + ": " + what + "\n";
        if (!run_.failed) run_.failed = true;
    }
    bool included(const std::string& name) const {
        if (options_.include.empty()) return true;
        const std::string host = host_name(name, options_.text);
        for (const std::string& glob : options_.include)
            if (glob_matches(glob, host, options_.text)) return true;
        return false;
    }
    void write(const InventoryEntry& e, ManifestEntry& m) {
        WriteFailure failure;
        const size_t slot = record_.entries.size();  // where m goes
        digests_.add(slot, e.written);
        const bool written = write_output_file(failure, target_, e.name, e.written.data(), e.written_size);
        digests_.settle();  // the walk's bytes are valid during this visit only
        if (written) {
            m.size = e.written_size;
            digested_.push_back(slot);
            ++written_;
            bytes_ += e.written_size;
            counters_.bytes_written.fetch_add(e.written_size, std::memory_order_relaxed);
            return;
        }
        std::string why = "it cannot be written";
        if (failure.why)
            why = english_text(*failure.why, options_.text);
        else if (failure.notice_words != nullptr)
            why = failure.notice_words;
        m.error = why;
        ++failed_writes_;
        error_line(shown_name(e.name, options_.text) + " (record " + std::to_string(e.record) + "): " + why);
    }

    const UnpackOptions& options_;
    const std::string& word_;
    const std::string& folder_host_;
    OutputTarget target_;
    EntryDigests digests_;        // of each file written, for its record
    std::vector<size_t> digested_;  // the records written, whose digests finish() puts in
    ManifestContainer& record_;
    ContainerRun& run_;
    UnpackCounters& counters_;
    long long expected_;  // in the progress line's total
    int written_ = 0;
    int damaged_ = 0;
    int failed_writes_ = 0;
    int left_out_ = 0;
    int64_t bytes_ = 0;
};

// The DOS text of a folder below WORK, as the output layer takes it.
std::string folder_dos_text(const std::string& work, const std::string& folder) {
    std::string dir = work;
    if (!dir.empty() && dir.back() != '\\' && dir.back() != '/' && dir.back() != ':') dir += '\\';
    return dir + folder + (folder.empty() ? "" : "\\");
}

// A container opened before any is converted, so that the progress line
// knows the entries of all from its first drawing: its tables, read once,
// in the heap of its own that holds them until it is converted.
struct OpenedContainer {
    Located where;
    std::unique_ptr<Heap> heap;
    std::optional<OpenedInventory> inventory;
    long long entries = 0;  // those unpack will hand on: none when it is skipped for its head
    int64_t held = 0;       // the bytes its tables hold while it waits
};

void open_tables(const UnpackOptions& options, OpenedContainer& o) {
    o.inventory.emplace(Reading{host_files(options.text), *o.heap}, options.text, o.where.words);
}

std::unique_ptr<OpenedContainer> open_container(const UnpackOptions& options, const UnpackContainer& c,
                                                std::atomic<int64_t>& held) {
    auto o = std::make_unique<OpenedContainer>();
    o->where = locate(c, options.text);
    // Each container's own, so that any number convert at once.
    o->heap = std::make_unique<Heap>(kHeapBudget, advise_huge_pages);
    open_tables(options, *o);
    const InventoryHead& head = o->inventory->head();
    if (head.unreadable_reason == nullptr && !head.palette_missing) o->entries = o->inventory->entries();
    const int64_t bytes = o->heap->in_use;
    if (held.fetch_add(bytes) + bytes > options.held_tables) {
        held.fetch_sub(bytes);
        o->inventory.reset();
    } else {
        o->held = bytes;
    }
    return o;
}

ContainerRun unpack_container(const UnpackOptions& options, const UnpackContainer& c, OpenedContainer& opened,
                              const std::string& work_host, UnpackCounters& counters) {
    ContainerRun run;
    const TextMode dos = options.text;
    const Located& where = opened.where;
    ManifestContainer record;
    record.folder = where.folder;
    record.mode = where.mode;
    if (!options.include.empty()) record.included = options.include;
    // The base is pinned before its entries are read.
    for (size_t k = 0; k < where.base_hosts.size(); ++k) {
        ManifestBaseFile file;
        std::string why;
        if (!digest_base_file(where.base_hosts[k], dos, base_file_limit(where.mode, k), file, why)) {
            const std::string& word = k == 0 && where.mode != ManifestMode::data ? where.words[0]
                                      : k == 0                                    ? c.word
                                      : where.mode == ManifestMode::data ? index_table_path(c.word, dos)
                                                                         : c.word;
            run.err = "varnex-tool: " + printable(word, options.text) + ": " + why + "; skipped\n";
            run.failed = true;
            counters.entries_all.fetch_sub(opened.entries, std::memory_order_relaxed);
            return run;
        }
        record.base.push_back(std::move(file));
    }
    const std::string folder_host = below(work_host, where.folder);
    Unpacker unpacker(options, c.word, folder_host, folder_dos_text(options.work, where.folder), record, run, counters,
                      opened.entries);
    // Kept open for the walk only, as varnex keeps them for its run: not
    // while every container waits opened, which could take a descriptor
    // for each file of a whole game.
    const std::unique_ptr<InputFiles> kept = host_files(dos).kept_open();
    if (!opened.inventory) open_tables(options, opened);
    opened.inventory->walk(unpacker, kept.get());
    if (!unpacker.opened) return run;
    unpacker.finish();
    run.record = std::move(record);
    return run;
}

}  // namespace

std::string unpack_usage_error(const UnpackOptions& options) {
    const TextMode dos = options.text;
    if (options.containers.empty()) return "unpack needs the containers";
    std::map<std::string, std::string> folders;
    for (const UnpackContainer& c : options.containers) {
        const ContainerMode mode = container_mode(c.word, dos);
        if (mode == ContainerMode::unknown)
            return printable(c.word, options.text) + " is neither a conversion archive (.xGK) nor a data file (.DAT)";
        if (mode == ContainerMode::archive_pair && !c.control)
            return "the archive " + printable(c.word, options.text) +
                   " has no control archive: give -c CTRL.xGK before it";
        const std::string name(file_name_part(c.word, dos));
        const auto [it, fresh] = folders.emplace(fold_name(name, dos), c.word);
        if (!fresh)
            return printable(it->second, options.text) + " and " + printable(c.word, options.text) +
                   " have one file name: their folders would be one";
    }
    return "";
}

int run_unpack(const UnpackOptions& options, std::ostream& out, std::ostream& err) {
    const TextMode dos = options.text;
    const std::string work_host = work_host_path(options.work, dos);
    const std::string shown_work = printable(options.work, options.text);
    FileIdentity id;
    if (file_identity(below(work_host, kManifestName), id) || errno != ENOENT) {
        err << "varnex-tool: " << shown_work << ": it holds a manifest (" << kManifestName
            << ") already: unpack never writes over a work folder; give another\n";
        return 1;
    }
    bool made_work = false;
    if (file_identity(work_host, id)) {
        std::vector<ListedFile> listed;
        if (!list_directory(work_host, listed)) {
            err << "varnex-tool: " << shown_work << ": it is no directory: " << std::strerror(errno) << "\n";
            return 1;
        }
    } else {
        if (!make_directory(work_host)) {
            err << "varnex-tool: " << shown_work << ": it cannot be made: " << std::strerror(errno) << "\n";
            return 1;
        }
        made_work = true;
    }

    const size_t n = options.containers.size();
    std::vector<std::unique_ptr<OpenedContainer>> opened(n);
    size_t opened_count = 0;
    std::vector<ContainerRun> runs(n);
    std::vector<bool> done(n, false);
    std::mutex lock;
    std::condition_variable finished;
    std::atomic<size_t> next_open{0};
    std::atomic<int64_t> held_tables{0};  // by the opened containers waiting for their walk
    std::atomic<size_t> next{0};
    UnpackCounters counters;
    counters.containers_all = static_cast<int>(n);
    // The runs share nothing on the host that needs a lock: each container
    // has its heap, its folder and its output target; the text converters
    // and the temporary names are each thread's own, and the signal
    // handler's guards take any thread. Every container is opened first,
    // for the count of all entries; only the openings, the lines and the
    // records wait here, the lines and records to come out in the
    // containers' order.
    const auto work_on = [&] {
        for (size_t i; (i = next_open.fetch_add(1)) < n;) {
            std::unique_ptr<OpenedContainer> o = open_container(options, options.containers[i], held_tables);
            counters.entries_all.fetch_add(o->entries, std::memory_order_relaxed);
            const std::lock_guard<std::mutex> hold(lock);
            opened[i] = std::move(o);
            ++opened_count;
            finished.notify_all();
        }
        for (size_t i; (i = next.fetch_add(1)) < n;) {
            {
                std::unique_lock<std::mutex> hold(lock);
                finished.wait(hold, [&] { return opened[i] != nullptr; });
            }
            ContainerRun r = unpack_container(options, options.containers[i], *opened[i], work_host, counters);
            held_tables.fetch_sub(opened[i]->held);
            opened[i].reset();  // its tables and heap; no other thread looks at it now
            counters.containers_done.fetch_add(1, std::memory_order_relaxed);
            const std::lock_guard<std::mutex> hold(lock);
            runs[i] = std::move(r);
            done[i] = true;
            finished.notify_all();
        }
    };
    const unsigned jobs = std::max(1u, std::min<unsigned>(options.jobs, static_cast<unsigned>(n)));
    // N containers at once take N workers: this thread only hands their
    // lines on, which it does while they work, even with one worker.
    std::vector<std::thread> workers;
    for (unsigned j = 0; j < jobs; ++j) workers.emplace_back(work_on);
    std::optional<ProgressLine> progress;
    if (options.progress && !options.quiet) {
        {
            std::unique_lock<std::mutex> hold(lock);
            finished.wait(hold, [&] { return opened_count == n; });
        }
        progress.emplace(counters);
    }

    // The lines of each container as soon as those before it are through.
    bool failed = false;
    Manifest manifest;
    manifest.text = options.text;
    for (size_t i = 0; i < n; ++i) {
        {
            std::unique_lock<std::mutex> hold(lock);
            finished.wait(hold, [&] { return done[i]; });
        }
        ContainerRun& r = runs[i];
        const auto print = [&] {
            err << r.err;
            err.flush();
            if (!options.quiet) out << r.out;
            out.flush();
        };
        if (progress)
            progress->between(print);
        else
            print();
        failed = failed || r.failed;
        if (r.record) manifest.containers.push_back(std::move(*r.record));
    }
    for (std::thread& t : workers) t.join();
    progress.reset();

    if (manifest.containers.empty()) {
        err << "varnex-tool: " << shown_work << ": no container was unpacked; no manifest written\n";
        if (made_work) remove_empty_directory(work_host);
        return 1;
    }
    const std::string text = manifest_json(manifest);
    OutputSet set(folder_dos_text(options.work, ""), dos);
    set.start_writing({OutputFile{kManifestName, std::span<const uint8_t>(
                                                     reinterpret_cast<const uint8_t*>(text.data()), text.size())}});
    if (!set.finish_writing() || !set.commit()) {
        err << "varnex-tool: " << printable(below(options.work, kManifestName), options.text) << ": "
            << std::strerror(set.failure().error) << "\n";
        return 1;
    }
    if (!options.quiet) out << shown_work << ": " << manifest.containers.size() << " of " << n << " containers unpacked\n";
    return failed ? 1 : 0;
}

}  // namespace varnex
