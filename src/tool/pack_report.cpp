#include "tool/pack_report.h"

#include "base/printable.h"
#include "diagnostics/english.h"

namespace varnex {
namespace {

std::string shown(const Subject& s, TextMode mode) {
    switch (s.form) {
        case SubjectForm::data_name: return shown_name(s.text, mode);
        case SubjectForm::host_name:
        case SubjectForm::path: return printable(s.text, mode);
        case SubjectForm::none: return s.text;
    }
    return s.text;
}

// The reason with each "%s" replaced by its name, shown.
std::string reason_of(const Finding& f, TextMode mode) {
    std::string out;
    size_t next = 0;
    for (size_t at = 0; at < f.reason.size(); ++at) {
        if (f.reason.compare(at, 2, "%s") == 0 && next < f.names.size()) {
            out += shown(f.names[next++], mode);
            ++at;
        } else {
            out += f.reason[at];
        }
    }
    return out;
}

std::string line_of(const Finding& f, TextMode mode) {
    std::string line = "varnex-tool: ";
    if (!f.subject.text.empty()) line += shown(f.subject, mode) + ": ";
    return line + finding_words(f, mode) + "\n";
}

std::string bytes_text(int64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

}  // namespace

std::string finding_words(const Finding& f, TextMode mode) {
    std::string words = reason_of(f, mode);
    if (f.diagnostic) words += ": " + english_text(*f.diagnostic, mode);
    return words;
}

PackLines pack_lines(const PackOutcome& outcome, bool verbose) {
    PackLines lines;
    const TextMode mode = outcome.text;
    for (const Finding& f : outcome.warnings) lines.err += line_of(f, mode);
    for (const Finding& f : outcome.refusals) lines.err += line_of(f, mode);
    if (outcome.failure) lines.err += line_of(*outcome.failure, mode);
    const size_t n = outcome.refusals.size();
    if (n > 0)
        lines.err += "varnex-tool: nothing written: " + std::to_string(n) +
                     (n == 1 ? " entry does" : " entries do") + " not round-trip\n";
    if (!outcome.summary) return lines;
    if (verbose) {
        for (const PackChange& c : outcome.changes)
            lines.out += std::string(c.added ? "added " : "changed ") + shown(c.subject, mode) + ": " +
                         bytes_text(c.size) + " at offset " + std::to_string(c.offset) +
                         (c.added ? "" : c.in_place ? " (in place)" : " (appended)") + "\n";
    }
    const PackSummary& s = *outcome.summary;
    lines.out += std::to_string(s.unchanged) + " unchanged, " + std::to_string(s.changed) + " changed, " +
                 std::to_string(s.added) + " added, " + std::to_string(s.kept) + " kept (not in the directory), " +
                 std::to_string(s.ignored) + " ignored; " + std::to_string(s.before) + " bytes before, " +
                 std::to_string(s.after) + " after" + (outcome.dry_run ? " (dry run: nothing written)" : "") + "\n";
    return lines;
}

int run_pack(const PackOptions& options, std::ostream& out, std::ostream& err) {
    const PackOutcome outcome = pack(options);
    const PackLines lines = pack_lines(outcome, options.verbose);
    err << lines.err;
    out << lines.out;
    return outcome.status();
}

}  // namespace varnex
