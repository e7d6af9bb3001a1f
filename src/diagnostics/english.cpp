/*
 * Fills the slots of a message's English text, then appends the detail and, when the text had no
 * slot for it, the bracketed subject.
 */
#include "diagnostics/english.h"

#include <cstring>
#include <string_view>

namespace varnex {
namespace {

void replace_first(std::string& text, std::string_view slot, const std::string& with) {
    if (const size_t at = text.find(slot); at != std::string::npos) text.replace(at, slot.size(), with);
}

}  // namespace

std::string english_text(const Diagnostic& d, TextMode mode) {
    std::string text = d.message->english;
    const std::string subject = shown_subject(d, mode);
    // Noted before the slots are filled: afterwards %s is gone, and the subject would be added a
    // second time in brackets.
    const bool has_slot = text.find("%s") != std::string::npos;
    // The subject last: a path may hold "%m". The C library's texts hold no
    // '%'.
    replace_first(text, "%m", std::strerror(d.error_number));
    replace_first(text, "%ld", std::to_string(d.size));
    replace_first(text, "%s", subject);
    if (d.detail != nullptr) text += std::string(": ") + d.detail;
    if (!has_slot && !subject.empty()) text += " (" + subject + ")";
    return text;
}

}  // namespace varnex
