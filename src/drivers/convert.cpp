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
        if (e.failed()) {
            if (e.diagnostic) run.reporter.diagnostic(*e.diagnostic);
            return false;
        }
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
    const KeptRun kept(given);
    const RunContext& run = kept.context;
    const std::optional<std::string> out_dir = prepare_output_dir(run.reporter, output_dir, run.text);
    if (!out_dir) return 1;
    const ArchivePair pair = open_archive_pair(run.reading(), run.text, control, conversion, control_group, false);
    if (pair.stage != PairStage::ready) {
        report_opening(run.reporter, pair);
        return 1;
    }
    return write_entries(run, conversion_entries(run.reading(), pair), *out_dir) ? 0 : 1;
}

int convert_data_file(const RunContext& given, const std::string& data_file, std::optional<std::string> output_dir) {
    const KeptRun kept(given);
    const RunContext& run = kept.context;
    const std::optional<std::string> out_dir = prepare_output_dir(run.reporter, output_dir, run.text);
    if (!out_dir) return 1;
    const DataFile data = open_data_file(run.reading(), run.text, data_file);
    if (data.stage != DataStage::ready) {
        report_opening(run.reporter, data);
        return 1;
    }
    return write_entries(run, data_file_entries(run.reading(), data), *out_dir) ? 0 : 1;
}

}  // namespace varnex
