// What pack says about the directory and the base: a refusal (nothing is
// written), a warning (a file left out), or the failure that ends the run.
// Each names its subject as it came (raw bytes, shown by the front end)
// and gives its reason as an English text, with the converter's own
// diagnostic beside it where the converter gave one.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics/reporter.h"

namespace varnex {

enum class SubjectForm {
    none,       // the line has no subject
    data_name,  // a name in the containers' character set (DOS bytes)
    host_name,  // a file name as the host spells it, with no form in the containers' character set
    path,       // a path from the command line
};

struct Subject {
    std::string text;
    SubjectForm form = SubjectForm::none;
};

struct Finding {
    Subject subject;
    // An English text; each "%s" in it stands for the next of names, which
    // come from outside too and are shown as the subject is.
    std::string reason;
    std::vector<Subject> names;
    std::optional<Diagnostic> diagnostic;  // the converter's reason, after the text
};

inline Finding finding(Subject subject, std::string reason, std::vector<Subject> names = {},
                       std::optional<Diagnostic> diagnostic = std::nullopt) {
    return Finding{std::move(subject), std::move(reason), std::move(names), std::move(diagnostic)};
}

inline Subject data_name(std::string text) { return Subject{std::move(text), SubjectForm::data_name}; }
inline Subject path_text(std::string text) { return Subject{std::move(text), SubjectForm::path}; }
// A record by its number, for one that has no name (a damaged one).
inline Subject record_subject(int32_t record) {
    return Subject{"record " + std::to_string(record), SubjectForm::none};
}

}  // namespace varnex
