#include "drivers/convert.h"

#include <memory>

#include "drivers/archive_pair.h"
#include "drivers/data_file_run.h"
#include "drivers/progress.h"
#include "output/output_dir_argument.h"
#include "output/output_file.h"

namespace varnex {
namespace {

// Writes every selected entry; false at the first failure.
bool write_entries(const RunContext& run, const EntrySource& entries, const std::string& out_dir) {
    OutputTarget out{out_dir, run.free_space, run.text, std::nullopt};
    const HeapCheck heap_check{run.heap, run.reporter};
    return walk_entries(entries, &heap_check, [&](LoadedEntry& e) {
        if (e.result == EntryResult::failed) return false;
        print_progress(e.name, e.stored_size, e.size, run.text);
        return write_output_file(run.reporter, out, e.name, e.block.data(), e.size);
    });
}

// The run's files kept open between loads where the host can.
struct KeptRun {
    explicit KeptRun(const RunContext& run)
        : kept(run.files.kept_open()), context{run.reporter, kept ? *kept : run.files, run.heap, run.free_space, run.text} {}
    std::unique_ptr<InputFiles> kept;
    RunContext context;
};

}  // namespace

int convert_archive_pair(const RunContext& given, const std::string& control, const std::string& conversion,
                         std::optional<std::string> output_dir, uint8_t control_group) {
    const KeptRun kept(given);
    const RunContext& run = kept.context;
    const std::optional<std::string> out_dir = prepare_output_dir(run.reporter, output_dir, run.dos_paths());
    if (!out_dir) return 1;
    ArchivePair pair;
    pair.control = control;
    pair.conversion = conversion;
    pair.control_group = control_group;
    open_archive_pair(run, pair, false);
    if (pair.stage == PairStage::no_palette) run.reporter.notice(msg::no_palette);
    if (pair.stage != PairStage::ready) return 1;
    return write_entries(run, conversion_entries(run, pair), *out_dir) ? 0 : 1;
}

int convert_data_file(const RunContext& given, const std::string& data_file, std::optional<std::string> output_dir) {
    const KeptRun kept(given);
    const RunContext& run = kept.context;
    const std::optional<std::string> out_dir = prepare_output_dir(run.reporter, output_dir, run.dos_paths());
    if (!out_dir) return 1;
    DataFile data;
    data.path = data_file;
    open_data_file(run, data);
    if (data.stage == DataStage::no_palette) run.reporter.notice(msg::no_palette);
    if (data.stage != DataStage::ready) return 1;
    return write_entries(run, data_file_entries(run, data), *out_dir) ? 0 : 1;
}

}  // namespace varnex
