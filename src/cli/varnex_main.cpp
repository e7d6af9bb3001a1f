#include "cli/varnex_main.h"

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>

#include "diagnostics/reporter.h"
#include "drivers/container_mode.h"
#include "drivers/convert.h"
#include "platform/console.h"
#include "platform/huge_pages.h"
#include "platform/input_files.h"
#include "platform/signals.h"
#include "platform/text.h"

namespace varnex {
namespace {

void show_usage(Reporter& reporter) {
    reporter.notice(msg::banner);
    reporter.notice(msg::usage_pair);
    reporter.notice(msg::usage_data);
}

int usage(Reporter& reporter) {
    show_usage(reporter);
    return 1;
}

int run(const RunContext& run, int argc, char** argv) {
    Reporter& reporter = run.reporter;
    // Asked for on their own, the usage and the banner are no failure; -h
    // is how most programs are asked, and no container is named so.
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        show_usage(reporter);
        reporter.notice(msg::help_more);
        return 0;
    }
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        reporter.notice(msg::banner);
        return 0;
    }
    if (argc < 2 || argc > 4) return usage(reporter);

    uint8_t group = 0;
    const ContainerMode mode = container_mode(argv[1], run.text, &group);
    if (mode == ContainerMode::archive_pair) {
        // Two words name no conversion archive.
        if (argc < 3) return usage(reporter);
        const std::optional<std::string> out_dir = argc == 4 ? std::optional<std::string>(argv[3]) : std::nullopt;
        return convert_archive_pair(run, argv[1], argv[2], out_dir, group);
    }
    if (mode == ContainerMode::data_file) {
        // A fourth word is a slip: taken as no output directory, it would
        // write over the current directory's files.
        if (argc == 4) return usage(reporter);
        const std::optional<std::string> out_dir = argc == 3 ? std::optional<std::string>(argv[2]) : std::nullopt;
        return convert_data_file(run, argv[1], out_dir);
    }
    reporter.notice(msg::control_file_unknown);
    return 1;
}

}  // namespace

int varnex_main(int argc, char** argv, FreeSpaceQuery free_space) {
    Heap heap(kHeapBudget, advise_huge_pages);
    return varnex_main(argc, argv, heap, free_space);
}

int varnex_main(int argc, char** argv, Heap& heap, FreeSpaceQuery free_space) {
    // Progress lines and the prompt must show as they happen on a terminal.
    console_start();
    install_cleanup_handlers();
    const TextMode text = text_mode_from_locale();
    ConsoleReporter reporter(text);
    const RunContext context{reporter, host_files(text), heap, free_space, text};
    int status = run(context, argc, argv);
    // The files are the main job: a failure to show the lines does not stop
    // it, but it is no success either.
    if (const int error = console_finish(); error != 0) {
        report_system_error(reporter, "standard output", error);
        status = 1;
    }
    return status;
}

}  // namespace varnex
