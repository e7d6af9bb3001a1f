#include "tool/tool_main.h"

#include <CLI/CLI.hpp>
#include <cstring>
#include <optional>
#include <ostream>
#include <sstream>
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
#include "platform/file_system.h"
#include "platform/host_path.h"
#include "platform/processors.h"
#include "platform/terminal.h"
#include "tool/cat.h"
#include "tool/pack_report.h"
#include "tool/unpack.h"
#include "tool/work_pack.h"

namespace varnex {
namespace {

constexpr int kUsageError = 2;
constexpr const char* kCommands = "list, test, unpack, status, pack, cat and help";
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

// Runs a command with its lines written through the console: out to
// standard output, err to standard error.
template <class Command>
int with_lines(TextMode text, Command&& command) {
    ConsoleLines out_lines(false, text);
    ConsoleLines err_lines(true, text);
    std::ostream out(&out_lines);
    std::ostream err(&err_lines);
    return command(out, err);
}

// Words that end in one of another kind (pack's directory, cat's name)
// after the containers: the containers, or false with why.
bool containers_before_last(const std::vector<std::string>& words, TextMode text, const char* missing,
                            std::vector<std::string>& containers, std::string& why) {
    containers = words;
    if (!containers.empty()) containers.pop_back();
    if (words.size() < 2) {
        why = missing;
        return false;
    }
    return container_words_fit(containers, text, why);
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
    if (!container_words_fit(r.words, r.text, why)) {
        tell(why);
        return kUsageError;
    }
    Heap heap(kHeapBudget, advise_huge_pages);
    // A listing only looks at stored data; a test reads every byte, as the
    // conversion does.
    const Reading io{host_files(r.text), heap, testing ? LoadMode::whole : LoadMode::listing};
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
        "varnex-tool: lists and tests the containers that varnex converts, through the same readers, unpacks a "
        "game's containers into a work folder, packs edited files back into them, and gives the help of each command "
        "(help COMMAND)."};
    app.name("varnex-tool");
    app.set_version_flag("--version", "varnex-tool 3.0");
    app.require_subcommand(1);
    app.fallthrough(false);
    app.allow_extras();

    CLI::App* list = app.add_subcommand("list", "One line per entry: what varnex writes for it, or why it cannot; stored data is only looked at.");
    list->add_option("containers", r.words, "CTRL.xGK CONV.xGK, or FILE.DAT")->required();
    list->add_flag("--json", r.json, "One JSON document on standard output (fields: varnex-tool(1)).");
    list->allow_extras();

    CLI::App* test = app.add_subcommand("test", "Decodes every entry in memory and reads every byte of stored data; lists the damaged ones.");
    test->add_option("containers", r.words, "CTRL.xGK CONV.xGK, or FILE.DAT")->required();
    test->allow_extras();

    std::vector<std::string> pack_words;
    PackOptions pack_options;
    CLI::App* pack = app.add_subcommand(
        "pack", "Rebuilds the containers from a work folder or a directory of edited files, proven by converting the "
                "result back.");
    pack->add_option("words", pack_words, "WORK (a work folder of unpack), or CTRL.xGK CONV.xGK DIR, or FILE.DAT DIR")
        ->required();
    pack->add_option("-o,--output", pack_options.out_dir, "The directory that takes the rebuilt containers")
        ->required();
    pack->add_flag("--dry-run", pack_options.dry_run, "The proof and the summary; nothing is written.");
    pack->add_flag("-v,--verbose", pack_options.verbose, "A line for each changed or added entry.");
    std::optional<std::string> pack_base;
    pack->add_option("--base", pack_base, "WORK only: the base files by their names in DIR, not at their recorded paths");
    pack->allow_extras();

    WorkOptions status_options;
    CLI::App* status = app.add_subcommand("status", "What pack WORK would do, without writing: the edits of a work folder.");
    status->add_option("work", status_options.work, "The work folder (made by unpack)")->required();
    status->add_flag("--json", status_options.json, "One JSON document on standard output (fields: varnex-tool(1)).");
    status->add_option("--base", status_options.base_dir, "The base files by their names in DIR, not at their recorded paths");
    status->allow_extras();

    std::vector<std::string> unpack_words;
    std::vector<std::string> unpack_controls;
    UnpackOptions unpack_options;
    unsigned unpack_jobs = 0;
    CLI::App* unpack = app.add_subcommand(
        "unpack", "Every entry of several containers into a work folder, one folder each, with a manifest of the base.");
    CLI::Option* unpack_containers =
        unpack->add_option("containers", unpack_words, "FILE.DAT, or CONV.xGK after -c CTRL.xGK")->required();
    CLI::Option* unpack_control =
        unpack->add_option("-c,--control", unpack_controls, "The control archive of the archives after it")
            ->expected(1)
            ->allow_extra_args(false)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    unpack->add_option("-o,--output", unpack_options.work, "The work folder, made by unpack (its parent must exist)")
        ->required();
    unpack->add_option("-j,--jobs", unpack_jobs, "Containers converted at once (default: the processors)")
        ->check(CLI::Range(1u, 1024u));
    unpack->add_flag("-q,--quiet", unpack_options.quiet, "Only the errors.");
    unpack->add_option("--include", unpack_options.include,
                       "Only the entries whose output name matches GLOB (* and ?, any case); repeatable")
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    unpack->allow_extras();

    std::vector<std::string> cat_words;
    CatOptions cat_options;
    CLI::App* cat = app.add_subcommand("cat", "One entry, as varnex writes it, to standard output.");
    cat->add_option("words", cat_words, "CTRL.xGK CONV.xGK NAME, or FILE.DAT NAME")->required();
    cat->add_flag("--raw", cat_options.raw, "The entry's stored bytes, as the container holds them.");
    cat->add_flag("-f,--force", cat_options.force, "Write to a terminal too.");
    cat->allow_extras();

    std::string topic;
    CLI::App* help = app.add_subcommand("help", "The help of the program, or of one command.");
    help->add_option("command", topic, "list, test, unpack, status, pack, cat or help");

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

    // An empty -o (a script's unset variable) is the current directory, as
    // the host takes it: named so in every message, not as the root that
    // a slash after it would make.
    if (pack_options.out_dir.empty()) pack_options.out_dir = ".";
    if (unpack_options.work.empty()) unpack_options.work = ".";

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
    if (*status) {
        status_options.text = text;
        return with_lines(text, [&](std::ostream& out, std::ostream& err) {
            if (!status_options.json) return run_status(status_options, out, err);
            // The document is UTF-8 whatever the mode, written as it stands.
            std::ostringstream doc;
            const int code = run_status(status_options, doc, err);
            console_out_utf8(doc.str());
            return code;
        });
    }
    // One word is a work folder, unless it is a container that wants its
    // directory after it.
    std::vector<ListedFile> single_listed;
    if (*pack && pack_words.size() == 1 &&
        (container_mode(pack_words[0], text) == ContainerMode::unknown ||
         list_directory(host_path(pack_words[0], text), single_listed))) {
        WorkOptions work;
        work.work = pack_words[0];
        work.out_dir = pack_options.out_dir;
        work.dry_run = pack_options.dry_run;
        work.verbose = pack_options.verbose;
        work.base_dir = pack_base;
        work.text = text;
        return with_lines(text, [&](std::ostream& out, std::ostream& err) { return run_work_pack(work, out, err); });
    }
    if (*pack && pack_base) {
        tell("--base is for pack WORK; the other forms name their base");
        return kUsageError;
    }
    if (*pack) {
        std::string why;
        std::vector<std::string> containers;
        if (!containers_before_last(pack_words, text, "pack needs the containers and the directory", containers, why)) {
            tell(why);
            return kUsageError;
        }
        pack_options.containers = containers;
        pack_options.dir = pack_words.back();
        pack_options.text = text;
        return with_lines(text, [&](std::ostream& out, std::ostream& err) { return run_pack(pack_options, out, err); });
    }
    if (*unpack) {
        // Each archive takes the control archive of the last -c before it.
        std::optional<std::string> control;
        size_t next_word = 0;
        size_t next_control = 0;
        for (const CLI::Option* o : unpack->parse_order()) {
            if (o == unpack_control && next_control < unpack_controls.size()) control = unpack_controls[next_control++];
            if (o == unpack_containers && next_word < unpack_words.size()) {
                const std::string& word = unpack_words[next_word++];
                const bool archive = container_mode(word, text) == ContainerMode::archive_pair;
                unpack_options.containers.push_back(UnpackContainer{word, archive ? control : std::nullopt});
            }
        }
        unpack_options.text = text;
        unpack_options.jobs = unpack_jobs != 0 ? unpack_jobs : usable_processors();
        unpack_options.progress = standard_error_is_terminal();
        if (const std::string why = unpack_usage_error(unpack_options); !why.empty()) {
            console_err("varnex-tool: " + why + "\n" + kHelpHint);
            return kUsageError;
        }
        return with_lines(text, [&](std::ostream& out, std::ostream& err) { return run_unpack(unpack_options, out, err); });
    }
    if (*cat) {
        std::string why;
        std::vector<std::string> containers;
        if (!containers_before_last(cat_words, text, "cat needs the containers and the entry's name", containers, why)) {
            tell(why);
            return kUsageError;
        }
        cat_options.containers = containers;
        cat_options.name = cat_words.back();
        cat_options.text = text;
        ConsoleLines err_lines(true, text);
        std::ostream err(&err_lines);
        return run_cat(cat_options, standard_output_is_terminal(), err, console_out);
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
