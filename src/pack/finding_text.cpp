/*
 * Builds the text of a finding from left to right: the subject if it has one, the reason with its
 * names filled in, then the diagnostic. Subject and names are shown by the same rule, chosen by
 * their form.
 */
#include "pack/finding_text.h"

#include "base/printable.h"
#include "diagnostics/english.h"
#include "platform/text.h"

namespace varnex {

std::string shown_subject(const Subject& s, TextMode mode) {
    switch (s.form) {
        case SubjectForm::data_name: return shown_name(s.text, mode);
        case SubjectForm::host_name:
        case SubjectForm::path: return printable(s.text, mode);
        case SubjectForm::none: return s.text;
    }
    return s.text;
}

std::string finding_text(const Finding& f, TextMode mode) {
    std::string text;
    if (!f.subject.text.empty()) text += shown_subject(f.subject, mode) + ": ";
    size_t next = 0;
    for (size_t at = 0; at < f.reason.size(); ++at) {
        // Inserted names are not scanned again, so a "%s" inside one stays as it is.
        if (f.reason.compare(at, 2, "%s") == 0 && next < f.names.size()) {
            text += shown_subject(f.names[next++], mode);
            ++at;
        } else {
            text += f.reason[at];
        }
    }
    if (f.diagnostic) text += ": " + english_text(*f.diagnostic, mode);
    return text;
}

}  // namespace varnex
