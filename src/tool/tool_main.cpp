#include "tool/tool_main.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <string>
#include <vector>

#include "drivers/container_mode.h"
#include "drivers/inventory.h"
#include "pack/pack.h"
#include "tool/pack_report.h"
#include "platform/byte_source.h"
#include "platform/console.h"
#include "platform/signals.h"
#include "platform/text.h"
#include "tool/listing.h"
#include "tool/words.h"

namespace varnex {
namespace {

constexpr int kUsageError = 2;

// The container words as varnex takes them: an archive pair or a data file,
// told by the first word's extension.
bool container_words_fit(const std::vector<std::string>& words, bool dos_paths, std::string& why) {
    if (words.empty() || words.size() > 2) {
        why = "expected CTRL.xGK CONV.xGK or FILE.DAT";
        return false;
    }
    const ContainerMode mode = container_mode(words[0], dos_paths);
    if (mode == ContainerMode::archive_pair && words.size() == 2) return true;
    if (mode == ContainerMode::data_file && words.size() == 1) return true;
    why = mode == ContainerMode::archive_pair ? "an archive pair needs the conversion archive too"
          : mode == ContainerMode::data_file  ? "a data file takes no second container"
                                              : "the first container is neither .xGK nor .DAT: " + words[0];
    return false;
}

struct Run {
    TextMode text;
    bool json = false;
    std::vector<std::string> words;
};

// list and test: 0, or 1 when the containers cannot be read (or, testing,
// when anything is damaged).
int inventory_command(const Run& r, bool testing) {
    std::string why;
    if (!container_words_fit(r.words, r.text == TextMode::bytes, why)) {
        std::cerr << "varnex-tool: " << why << "\n";
        return kUsageError;
    }
    CollectingReporter unused;
    const RunContext run{unused, host_files(r.text == TextMode::bytes), nullptr, r.text};
    const Inventory inv = take_inventory(run, r.words);
    if (inv.unreadable_words != nullptr) {
        std::cerr << "varnex-tool: " << inv.unreadable_words;
        if (inv.unreadable) std::cerr << ": " << diagnostic_words(*inv.unreadable, r.text);
        std::cerr << "\n";
        return 1;
    }
    if (r.json && !testing)
        print_json(std::cout, inv);
    else
        print_listing(std::cout, inv, r.text, testing);
    std::cout.flush();
    if (testing && (inv.summary().damaged > 0 || inv.palette_missing)) return 1;
    return 0;
}

}  // namespace

int tool_main(int argc, char** argv) {
    console_start();
    install_cleanup_handlers();
    Run r;
    r.text = text_mode_from_locale();

    CLI::App app{"varnex-tool: lists and tests the containers that varnex converts, through the same readers."};
    app.name("varnex-tool");
    app.set_version_flag("--version", "varnex-tool 3.0");
    app.require_subcommand(1);
    app.fallthrough(false);

    CLI::App* list = app.add_subcommand("list", "One line per entry: what varnex writes for it, or why it cannot.");
    list->add_option("containers", r.words, "CTRL.xGK CONV.xGK, or FILE.DAT")->required();
    list->add_flag("--json", r.json, "One JSON document on standard output (fields: varnex-tool(1)).");

    CLI::App* test = app.add_subcommand("test", "Decodes every entry in memory; lists the damaged ones.");
    test->add_option("containers", r.words, "CTRL.xGK CONV.xGK, or FILE.DAT")->required();

    std::vector<std::string> pack_words;
    PackOptions pack_options;
    CLI::App* pack = app.add_subcommand(
        "pack", "Rebuilds the containers from a directory of edited files, proven by converting the result back.");
    pack->add_option("words", pack_words, "CTRL.xGK CONV.xGK DIR, or FILE.DAT DIR")->required();
    pack->add_option("-o,--output", pack_options.out_dir, "The directory that takes the rebuilt containers")
        ->required();
    pack->add_flag("--dry-run", pack_options.dry_run, "The proof and the summary; nothing is written.");
    pack->add_flag("-v,--verbose", pack_options.verbose, "A line for each changed or added entry.");

    std::string topic;
    CLI::App* help = app.add_subcommand("help", "The help of the program, or of one command.");
    help->add_option("command", topic, "list, test, pack or help");

    // `varnex-tool help list` and `varnex-tool list --help` show one page.
    const auto page_of = [&](const CLI::App* sub) { return sub->help("varnex-tool"); };
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        const std::vector<CLI::App*> parsed = app.get_subcommands();
        std::cout << (parsed.empty() || parsed.front() == help ? app.help() : page_of(parsed.front()));
        return 0;
    } catch (const CLI::CallForAllHelp&) {
        std::cout << app.help("", CLI::AppFormatMode::All);
        return 0;
    } catch (const CLI::CallForVersion&) {
        std::cout << "varnex-tool 3.0\n";
        return 0;
    } catch (const CLI::ParseError& e) {
        std::cerr << "varnex-tool: " << e.what() << "\n"
                  << "Run 'varnex-tool --help' for the commands, 'varnex-tool help COMMAND' for one.\n";
        return kUsageError;
    }

    if (*help) {
        if (topic.empty()) {
            std::cout << app.help();
            return 0;
        }
        for (CLI::App* sub : app.get_subcommands({})) {
            if (sub->get_name() == topic) {
                std::cout << page_of(sub);
                return 0;
            }
        }
        std::cerr << "varnex-tool: no command " << topic << "\n";
        return kUsageError;
    }
    if (*pack) {
        std::string why;
        std::vector<std::string> containers = pack_words;
        if (!containers.empty()) containers.pop_back();
        if (pack_words.size() < 2 || !container_words_fit(containers, r.text == TextMode::bytes, why)) {
            std::cerr << "varnex-tool: " << (pack_words.size() < 2 ? "pack needs the containers and the directory" : why)
                      << "\n";
            return kUsageError;
        }
        pack_options.containers = containers;
        pack_options.dir = pack_words.back();
        pack_options.text = r.text;
        std::cout.flush();
        return pack_command(pack_options);
    }
    if (*list) return inventory_command(r, false);
    if (*test) return inventory_command(r, true);
    return kUsageError;
}

}  // namespace varnex
