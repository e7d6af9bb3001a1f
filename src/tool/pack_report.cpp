/*
 * Turns the outcome of pack into lines for the two streams. pack_lines only builds strings;
 * run_pack calls pack, writes those strings and returns the outcome's own status.
 */
#include "tool/pack_report.h"

#include "pack/finding_text.h"

namespace varnex {
namespace {

std::string line_of(const Finding& f, TextMode mode) { return "varnex-tool: " + finding_text(f, mode) + "\n"; }

std::string bytes_text(int64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

}  // namespace

PackLines pack_lines(const PackOutcome& outcome, bool verbose) {
    PackLines lines;
    const TextMode mode = outcome.text;
    for (const Finding& f : outcome.warnings) lines.err += line_of(f, mode);
    // Refusals follow the warnings, and the failure, of which there is one at most, ends the
    // findings.
    for (const Finding& f : outcome.refusals) lines.err += line_of(f, mode);
    if (outcome.failure) lines.err += line_of(*outcome.failure, mode);
    const size_t n = outcome.refusals.size();
    if (n > 0)
        lines.err += "varnex-tool: nothing written: " + std::to_string(n) +
                     (n == 1 ? " entry does" : " entries do") + " not round-trip\n";
    // Without a summary nothing goes to standard output, not even the verbose lines.
    if (!outcome.summary) return lines;
    if (verbose) {
        // An added entry carries no note, as only a changed one is either in place or appended: a
        // changed one may end in "1 byte at offset 64 (in place)".
        for (const PackChange& c : outcome.changes)
            lines.out += std::string(c.added ? "added " : "changed ") + shown_subject(c.subject, mode) + ": " +
                         bytes_text(c.size) + " at offset " + std::to_string(c.offset) +
                         (c.added ? "" : c.in_place ? " (in place)" : " (appended)") + "\n";
        for (const Finding& f : outcome.kept_damaged) lines.out += "kept " + finding_text(f, mode) + "\n";
    }
    const PackSummary& s = *outcome.summary;
    // damaged is a part of kept, not a further count: kept 3 with damaged 1 reads "3 kept (not in
    // the directory; 1 of them damaged)".
    lines.out += std::to_string(s.unchanged) + " unchanged, " + std::to_string(s.changed) + " changed, " +
                 std::to_string(s.added) + " added, " + std::to_string(s.kept) + " kept (not in the directory" +
                 (s.damaged > 0 ? "; " + std::to_string(s.damaged) + " of them damaged" : "") + "), " +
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
