#include "diagnostics/reporter.h"

#include <cstring>

#include "platform/console.h"
#include "platform/printable.h"

namespace varnex {

std::string diagnostic_text(const Diagnostic& d) {
    const std::string subject = printable(d.subject);
    if (d.message == &msg::path_errno) return subject + ": " + std::strerror(d.error_number);
    if (d.message == &msg::short_write) return subject + ": write (" + std::to_string(d.size) + ")";
    std::string text = d.message->sjis;
    if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, subject);
    return text;
}

void report(Reporter& r, const Message& m) { r.diagnostic(Diagnostic{&m, {}, 0, 0}); }

void report(Reporter& r, const Message& m, std::string_view subject) {
    r.diagnostic(Diagnostic{&m, std::string(subject), 0, 0});
}

void report_system_error(Reporter& r, std::string_view subject, int error_number) {
    r.diagnostic(Diagnostic{&msg::path_errno, std::string(subject), error_number, 0});
}

void report_short_write(Reporter& r, std::string_view subject, long total_size) {
    r.diagnostic(Diagnostic{&msg::short_write, std::string(subject), 0, total_size});
}

void ConsoleReporter::diagnostic(const Diagnostic& d) { console_err("varnex: " + diagnostic_text(d) + "\n"); }

void ConsoleReporter::notice(const Message& m) { console_out(std::string(m.sjis) + "\n"); }

void ConsoleReporter::prompt(const Message& m) {
    console_out(m.sjis);
    console_flush();
}

}  // namespace varnex
