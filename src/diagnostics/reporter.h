// Where the core's messages go. The loaders and openers hand back what went
// wrong as a value; the drivers and the writer report it through a reporter
// of the front end: varnex writes it to the console as the DOS tool did;
// varnex-tool keeps each with the entry it belongs to.
#pragma once
#include <string>
#include <string_view>

#include "diagnostics/messages.h"
#include "platform/text.h"

namespace varnex {

// A failure, reported once where it is met.
struct Diagnostic {
    const Message* message = nullptr;
    std::string subject;   // the %s of the text: a path or a name, as formed
    int error_number = 0;  // the system's error, for msg::path_errno
    long size = 0;         // the file's total size, for msg::short_write
    // Where the subject's name from container data begins (an output path
    // is the output directory from the command line and such a name);
    // npos when it has none.
    size_t data_from = std::string::npos;
    // What exactly went wrong, in words, where the message covers several
    // faults (a decoder's); null when the message says it all.
    const char* detail = nullptr;
};

// The subject of a diagnostic as shown: its command-line part as printable
// shows host text, its name from data as the mode shows such names.
std::string shown_subject(const Diagnostic& d, TextMode mode);

// The line of a diagnostic without the program's prefix and newline: the
// message, in the mode's text, with its subject (as shown_subject shows it)
// and, for a system error, the C library's text of it.
std::string diagnostic_text(const Diagnostic& d, TextMode mode = TextMode::bytes);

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

// The typed forms of a diagnostic, as values.
Diagnostic diagnostic_of(const Message& m, std::string_view subject = {}, size_t data_from = std::string::npos);
Diagnostic system_error_of(std::string_view subject, int error_number, size_t data_from = std::string::npos);

// The typed forms of a diagnostic, reported.
void report(Reporter& r, const Message& m);
void report(Reporter& r, const Message& m, std::string_view subject, size_t data_from = std::string::npos);
void report_system_error(Reporter& r, std::string_view subject, int error_number,
                         size_t data_from = std::string::npos);
void report_short_write(Reporter& r, std::string_view subject, long total_size, size_t data_from = std::string::npos);

// varnex's console: "varnex: " and the line on standard error, notices on
// standard output, as Shift-JIS bytes or as UTF-8 text.
class ConsoleReporter final : public Reporter {
public:
    explicit ConsoleReporter(TextMode mode = TextMode::bytes) : mode_(mode) {}
    void diagnostic(const Diagnostic& d) override;
    void notice(const Message& m) override;
    void prompt(const Message& m) override;

private:
    TextMode mode_;
};

// A message's text in the mode: its Shift-JIS bytes, or its UTF-8 text.
inline const char* text_of(const Message& m, TextMode mode) {
    return mode == TextMode::utf8 ? m.readable : m.sjis;
}

}  // namespace varnex
