/*
 * Turns a failure, held as a value, into one line of text and passes it to a reporter. The report
 * functions build a Diagnostic and call the Reporter's virtual method; ConsoleReporter forms the
 * line with diagnostic_text. The text mode is applied only then, so the value keeps its subject
 * unconverted.
 */
#include "diagnostics/reporter.h"

#include <cstring>

#include "base/printable.h"
#include "platform/console.h"

namespace varnex {

std::string shown_subject(const Diagnostic& d, TextMode mode) {
    // Clamping sends the whole subject to printable when data_from is npos, where substr would
    // otherwise throw. For "out/AB" with data_from 4, "out/" goes to printable and "AB" to
    // shown_name.
    const size_t split = d.data_from < d.subject.size() ? d.data_from : d.subject.size();
    return printable(std::string_view(d.subject).substr(0, split), mode) +
           shown_name(std::string_view(d.subject).substr(split), mode);
}

std::string diagnostic_text(const Diagnostic& d, TextMode mode) {
    const std::string subject = shown_subject(d, mode);
    // Messages are told apart by address, so a copy of msg::path_errno would not match.
    if (d.message == &msg::path_errno) return subject + ": " + std::strerror(d.error_number);
    if (d.message == &msg::short_write) return subject + ": write (" + std::to_string(d.size) + ")";
    std::string text = text_of(*d.message, mode);
    // Only the first %s is replaced and the inserted subject is not searched again, so a %s within
    // a file name stays.
    if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, subject);
    return text;
}

Diagnostic diagnostic_of(const Message& m, std::string_view subject, size_t data_from) {
    // The message is kept by pointer and must outlive the value; the subject is copied.
    return Diagnostic{&m, std::string(subject), 0, 0, data_from, nullptr};
}

Diagnostic system_error_of(std::string_view subject, int error_number, size_t data_from) {
    return Diagnostic{&msg::path_errno, std::string(subject), error_number, 0, data_from, nullptr};
}

void report(Reporter& r, const Message& m) { r.diagnostic(diagnostic_of(m)); }

void report(Reporter& r, const Message& m, std::string_view subject, size_t data_from) {
    r.diagnostic(diagnostic_of(m, subject, data_from));
}

void report_system_error(Reporter& r, std::string_view subject, int error_number, size_t data_from) {
    r.diagnostic(system_error_of(subject, error_number, data_from));
}

void report_short_write(Reporter& r, std::string_view subject, long total_size, size_t data_from) {
    r.diagnostic(Diagnostic{&msg::short_write, std::string(subject), 0, total_size, data_from, nullptr});
}

void ConsoleReporter::diagnostic(const Diagnostic& d) {
    console_err("varnex: " + diagnostic_text(d, mode_) + "\n");
}

void ConsoleReporter::notice(const Message& m) { console_out(std::string(text_of(m, mode_)) + "\n"); }

void ConsoleReporter::prompt(const Message& m) {
    console_out(text_of(m, mode_));
    console_flush();
}

}  // namespace varnex
