/*
 * Turns a core diagnostic into an English line: a system error or short write leads with its
 * subject, while other messages give the words, then any detail, then the subject in parentheses.
 */
#include "tool/words.h"

#include <cstring>


namespace varnex {
namespace {

// Messages are told apart by address, not text, so m must point at the msg object itself. One not
// listed here falls back to its own readable text, so a new message works without an entry.
const char* words_of(const Message* m) {
    if (m == &msg::alloc_failed) return "out of memory";
    if (m == &msg::open_failed) return "cannot open";
    if (m == &msg::region_seek_failed || m == &msg::seek_failed) return "cannot position the container";
    if (m == &msg::region_read_failed) return "the container is shorter than its directory or table";
    if (m == &msg::block_read_failed) return "the entry's data runs past the end of the container";
    if (m == &msg::data_read_failed) return "the data cannot be read";
    if (m == &msg::expand_capacity) return "the result does not fit the 64 MiB budget";
    if (m == &msg::tell_failed) return "cannot take the container's position";
    if (m == &msg::unsafe_name) return "the output name would leave the output directory";
    return m->readable;
}

}  // namespace

std::string diagnostic_words(const Diagnostic& d, TextMode mode) {
    const std::string subject = shown_subject(d, mode);
    if (d.message == &msg::path_errno) return subject + ": " + std::strerror(d.error_number);
    if (d.message == &msg::short_write) return subject + ": short write";
    std::string out = words_of(d.message);
    if (d.detail != nullptr) out += std::string(": ") + d.detail;
    if (!d.subject.empty()) out += " (" + subject + ")";
    return out;
}

}  // namespace varnex
