#include "diagnostics/english.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace varnex {
namespace {

// Each form of a diagnostic, told in English.
TEST(English, EachFormOfADiagnosticMakesItsLine) {
    constexpr size_t npos = std::string::npos;
    struct Case {
        const Message* message;
        const char* subject;
        int error_number;
        long size;
        size_t data_from;
        const char* detail;
        TextMode mode;
        const char* line;
    } cases[] = {
        {&msg::region_read_failed, "", 0, 0, npos, nullptr, TextMode::bytes,
         "the container is shorter than its directory or table"},
        {&msg::open_failed, "GAME/MAIN.DAT", 0, 0, npos, nullptr, TextMode::bytes, "cannot open GAME/MAIN.DAT"},
        {&msg::path_errno, "OTHER.IDX", ENOENT, 0, npos, nullptr, TextMode::bytes,
         "OTHER.IDX: No such file or directory"},
        {&msg::short_write, "OUT\\BSTAQ001", 0, 20000, npos, nullptr, TextMode::bytes,
         "OUT\\BSTAQ001: short write (20000 bytes)"},
        {&msg::data_read_failed, "", 0, 0, npos, "the stream ends before its end marker", TextMode::bytes,
         "the data cannot be read: the stream ends before its end marker"},
        // A subject is text from outside: shown by the display rule, never
        // read for a slot.
        {&msg::open_failed, "%m%s\x1B[2J\x9B", 0, 0, npos, nullptr, TextMode::bytes, "cannot open %m%s?[2J?"},
        {&msg::open_failed, "\x83\x51\x81\x5B\x83\x80.DAT", 0, 0, npos, nullptr, TextMode::bytes,
         "cannot open \x83\x51\x81\x5B\x83\x80.DAT"},
        {&msg::open_failed, "\x83\x51\x81\x5B\x83\x80.DAT", 0, 0, npos, nullptr, TextMode::utf8,
         "cannot open ?Q?[??.DAT"},
        // A name from data in the subject is shown as the mode shows names.
        {&msg::unsafe_name, "../\x83\x5C", 0, 0, 0, nullptr, TextMode::utf8,
         "the output name ../ソ would leave the output directory"},
        {&msg::no_palette, "", 0, 0, npos, nullptr, TextMode::utf8, "no palette block found"},
    };
    for (const Case& c : cases) {
        const Diagnostic d{c.message, c.subject, c.error_number, c.size, c.data_from, c.detail};
        EXPECT_EQ(english_text(d, c.mode), c.line) << c.line;
    }
}

}  // namespace
}  // namespace varnex
