#include "tool/tool_main.h"

#include <CLI/CLI.hpp>
#include <cstring>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "base/byte_source.h"
#include "base/printable.h"
#include "diagnostics/english.h"
#include "drivers/container_mode.h"
#include "pack/pack.h"
#include "platform/console.h"
#include "platform/huge_pages.h"
#include "platform/input_files.h"
#include "platform/signals.h"
#include "platform/text.h"
#include "tool/listing.h"
#include "tool/pack_report.h"

namespace varnex {
namespace {

constexpr int kUsageError = 2;
constexpr const char* kCommands = "list, test, pack and help";
constexpr const char* kHelpHint = "Run 'varnex-tool --help' for the commands, 'varnex-tool help COMMAND' for one.\n";

// A line of the tool's own on standard error.
void tell(const std::string& line) { console_err("varnex-tool: " + line + "\n"); }

// The lines of a stream written to standard output or standard error
// through the console, each shown as printable shows text from outside, so
// that no name or word in them drives the terminal.
class ConsoleLines final : public std::streambuf {
public:
    ConsoleLines(bool error_stream, TextMode mode) : error_stream_(error_stream), mode_(mode) {}
    ConsoleLines(const ConsoleLines&) = delete;
    ConsoleLines& operator=(const ConsoleLines&) = delete;
    ~ConsoleLines() override { sync(); }

protected:
    int_type overflow(int_type c) override {
        if (c == traits_type::eof()) return traits_type::not_eof(c);
        line_ += traits_type::to_char_type(c);
        if (c == '\n') emit();
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        for (std::streamsize i = 0; i < n; ++i) overflow(traits_type::to_int_type(s[i]));
        return n;
    }
    int sync() override {
        emit();
        return 0;
    }

private:
    void emit() {
        if (line_.empty()) return;
        const bool newline = line_.back() == '\n';
        if (newline) line_.pop_back();
        std::string shown = printable(line_, mode_);
        if (newline) shown += '\n';
        line_.clear();
        if (error_stream_)
            console_err(shown);
        else
            console_out(shown);
    }

    bool error_stream_;
    TextMode mode_;
    std::string line_;
};

struct Run {
    TextMode text;
    bool json = false;
    std::vector<std::string> words;
};

// list and test: 0, or 1 when the containers cannot be read (or, testing,
// when anything is damaged).
int inventory_command(const Run& r, bool testing) {
    std::string why;
    if (!container_words_fit(r.words, r.text, why)) {
        tell(why);
        return kUsageError;
    }
    Heap heap(kHeapBudget, advise_huge_pages);
    const Reading io{host_files(r.text), heap};
    const ListingResult listed = r.json && !testing ? print_json(io, r.text, r.words, console_out_utf8)
                                                    : print_listing(io, r.text, r.words, testing, console_out);
    const InventoryHead& head = listed.head;
    if (head.unreadable_reason != nullptr) {
        std::string line = head.unreadable_reason;
        if (head.unreadable) line += ": " + english_text(*head.unreadable, r.text);
        tell(line);
        return 1;
    }
    if (testing && (listed.summary.damaged > 0 || head.palette_missing)) return 1;
    return 0;
}

// The words of the command line that CLI11 left unused: a first word that is
// no command or option, or a word that a command took as an option it does
// not know; empty when none is left.
std::string unused_words_line(const CLI::App& app, const CLI::App* command, TextMode text) {
    std::vector<std::string> left = command != nullptr ? command->remaining() : app.remaining();
    // CLI11 keeps the "--" that ends the options among them.
    std::erase(left, "--");
    if (left.empty()) return "";
    const std::string word = printable(left.front(), text);
    const bool option = word.rfind('-', 0) == 0;
    if (command == nullptr)
        return option ? word + " is no option of varnex-tool"
                      : word + " is no command of varnex-tool; the commands are " + kCommands;
    if (!option) return "";
    return word + " was taken as an option, which " + command->get_name() +
           " does not have; name a container that begins with '-' as ./" + word + ", or put -- before it";
}

int parse_failure(const CLI::App& app, const CLI::ParseError& e, TextMode text) {
    const CLI::App* command = nullptr;
    for (const CLI::App* sub : app.get_subcommands()) command = sub;
    // A missing word is often a word taken for something else: say which.
    std::string line = unused_words_line(app, command, text);
    if (line.empty()) line = printable(e.what(), text);
    console_err("varnex-tool: " + line + "\n" + kHelpHint);
    return kUsageError;
}

int run_tool(int argc, char** argv, TextMode text) {
    Run r;
    r.text = text;

    CLI::App app{
        "varnex-tool: lists and tests the containers that varnex converts, through the same readers, packs edited "
        "files back into them, and gives the help of each command (help COMMAND)."};
    app.name("varnex-tool");
    app.set_version_flag("--version", "varnex-tool 3.0");
    app.require_subcommand(1);
    app.fallthrough(false);
    app.allow_extras();

    CLI::App* list = app.add_subcommand("list", "One line per entry: what varnex writes for it, or why it cannot.");
    list->add_option("containers", r.words, "CTRL.xGK CONV.xGK, or FILE.DAT")->required();
    list->add_flag("--json", r.json, "One JSON document on standard output (fields: varnex-tool(1)).");
    list->allow_extras();

    CLI::App* test = app.add_subcommand("test", "Decodes every entry in memory; lists the damaged ones.");
    test->add_option("containers", r.words, "CTRL.xGK CONV.xGK, or FILE.DAT")->required();
    test->allow_extras();

    std::vector<std::string> pack_words;
    PackOptions pack_options;
    CLI::App* pack = app.add_subcommand(
        "pack", "Rebuilds the containers from a directory of edited files, proven by converting the result back.");
    pack->add_option("words", pack_words, "CTRL.xGK CONV.xGK DIR, or FILE.DAT DIR")->required();
    pack->add_option("-o,--output", pack_options.out_dir, "The directory that takes the rebuilt containers")
        ->required();
    pack->add_flag("--dry-run", pack_options.dry_run, "The proof and the summary; nothing is written.");
    pack->add_flag("-v,--verbose", pack_options.verbose, "A line for each changed or added entry.");
    pack->allow_extras();

    std::string topic;
    CLI::App* help = app.add_subcommand("help", "The help of the program, or of one command.");
    help->add_option("command", topic, "list, test, pack or help");

    // `varnex-tool help list` and `varnex-tool list --help` show one page.
    const auto page_of = [&](const CLI::App* sub) { return sub->help("varnex-tool"); };
    // The program's own page: App::help gives a parsed command's instead,
    // and `help` is one.
    const auto program_page = [&] {
        return app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal);
    };
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        const std::vector<CLI::App*> parsed = app.get_subcommands();
        console_out(parsed.empty() || parsed.front() == help ? program_page() : page_of(parsed.front()));
        return 0;
    } catch (const CLI::CallForAllHelp&) {
        console_out(app.help("", CLI::AppFormatMode::All));
        return 0;
    } catch (const CLI::CallForVersion&) {
        console_out("varnex-tool 3.0\n");
        return 0;
    } catch (const CLI::ParseError& e) {
        return parse_failure(app, e, text);
    }
    // Extras are allowed only so that the words CLI11 could not place are
    // there to be named; any is an error.
    if (const std::string line = unused_words_line(app, app.get_subcommands().front(), text); !line.empty()) {
        console_err("varnex-tool: " + line + "\n" + kHelpHint);
        return kUsageError;
    }

    if (*help) {
        if (topic.empty()) {
            console_out(program_page());
            return 0;
        }
        for (CLI::App* sub : app.get_subcommands({})) {
            if (sub->get_name() == topic) {
                console_out(page_of(sub));
                return 0;
            }
        }
        tell(printable(topic, text) + " is no command of varnex-tool; the commands are " + kCommands);
        return kUsageError;
    }
    if (*pack) {
        std::string why;
        std::vector<std::string> containers = pack_words;
        if (!containers.empty()) containers.pop_back();
        if (pack_words.size() < 2 || !container_words_fit(containers, text, why)) {
            tell(pack_words.size() < 2 ? "pack needs the containers and the directory" : why);
            return kUsageError;
        }
        pack_options.containers = containers;
        pack_options.dir = pack_words.back();
        pack_options.text = text;
        ConsoleLines out_lines(false, text);
        ConsoleLines err_lines(true, text);
        std::ostream out(&out_lines);
        std::ostream err(&err_lines);
        return run_pack(pack_options, out, err);
    }
    if (*list) return inventory_command(r, false);
    if (*test) return inventory_command(r, true);
    return kUsageError;
}

}  // namespace

int tool_main(int argc, char** argv) {
    console_start();
    install_cleanup_handlers();
    const TextMode text = text_mode_from_locale();
    int status = run_tool(argc, argv, text);
    // Lines that never arrived are no success, whatever the command did.
    if (const int error = console_finish(); error != 0) {
        tell(std::string("standard output: ") + std::strerror(error));
        status = 1;
    }
    return status;
}

}  // namespace varnex
