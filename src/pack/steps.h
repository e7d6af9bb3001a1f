// pack's steps, each over the work so far: the base surveyed (its records
// converted as varnex converts them and held against the directory's files
// of their names), the files matched to slots, the changed files encoded
// and laid out, and the result proven by converting it again. A step
// that meets a failure or a refusal records it as a value and the next
// steps leave what it names alone.
#pragma once
#include <optional>

#include "drivers/entry_source.h"
#include "pack/model.h"

namespace varnex {

// Opens the base and walks it: one slot per record, each with varnex's name
// for it and whether the file of that name holds what varnex writes, or
// why its conversion fails (a damaged record). false (the failure
// recorded) when varnex cannot open the base or find its palette block.
bool survey_base(PackWork& work);

// Why varnex stops at an entry as the walk loaded it: the failure of its
// conversion (with the load's diagnostic, when there is one), or a name
// varnex refuses to write under. Nothing when it converts and is written.
std::optional<std::optional<Diagnostic>> damage_of(const LoadedEntry& e);

// The directory's files to slots: the file of each record, the new files,
// the refusals of files that cannot stand for a record and the warnings of
// files that are left out.
void match_files(PackWork& work);

// Each changed or added file encoded as its record asks and put in place,
// or after the end; the records written. The result stays the base where
// nothing is edited.
void lay_out(PackWork& work);

// The result converted in memory as varnex converts it, every record held
// against its file (or, without one, against the base's own conversion of
// it; a damaged one against its stored bytes and its failure). Nothing to
// do when the result is the base: the survey held it.
void prove(PackWork& work);

// Whether any slot is changed or added.
bool edited(const PackWork& work);

}  // namespace varnex
