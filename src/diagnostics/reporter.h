// Where the core's messages go. The loaders, the writer and the drivers say
// what went wrong as a value; the front end decides where it goes: varnex
// writes it to the console as the DOS tool did, varnex-tool keeps it with
// the entry it belongs to.
#pragma once
#include <string>
#include <string_view>

#include "diagnostics/messages.h"

namespace varnex {

// A failure, reported once where it is met.
struct Diagnostic {
    const Message* message = nullptr;
    std::string subject;   // the %s of the text: a path or a name, as formed
    int error_number = 0;  // the system's error, for msg::path_errno
    long size = 0;         // the file's total size, for msg::short_write
};

// The line of a diagnostic without the program's prefix and newline: the
// message with its subject (control bytes shown as '?') and, for a system
// error, the C library's text of it.
std::string diagnostic_text(const Diagnostic& d);

class Reporter {
public:
    virtual ~Reporter() = default;
    // A failure of a file, memory or data operation.
    virtual void diagnostic(const Diagnostic& d) = 0;
    // A line of its own on the console (the mode, drive, palette, index
    // and disk-swap lines).
    virtual void notice(const Message& m) = 0;
    // Text of the disk-swap prompt as it stands, shown at once.
    virtual void prompt(const Message& m) = 0;
};

// The typed forms of a diagnostic.
void report(Reporter& r, const Message& m);
void report(Reporter& r, const Message& m, std::string_view subject);
void report_system_error(Reporter& r, std::string_view subject, int error_number);
void report_short_write(Reporter& r, std::string_view subject, long total_size);

// varnex's console: "varnex: " and the line on standard error, notices on
// standard output.
class ConsoleReporter final : public Reporter {
public:
    void diagnostic(const Diagnostic& d) override;
    void notice(const Message& m) override;
    void prompt(const Message& m) override;
};

}  // namespace varnex
