// What pack says about the directory and the base: a refusal (nothing is
// written), a warning (a file left out), or the failure that ends the run.
// Each names its subject as it came (raw bytes, shown by the front end)
// and gives its reason as words, with the converter's own reason beside
// them where the converter gave one.
#pragma once
#include <optional>
#include <string>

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
    std::string reason;
    std::optional<Diagnostic> diagnostic;  // the converter's reason, after the words
};

inline Finding finding(Subject subject, std::string reason, std::optional<Diagnostic> diagnostic = std::nullopt) {
    return Finding{std::move(subject), std::move(reason), std::move(diagnostic)};
}

}  // namespace varnex
