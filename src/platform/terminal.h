// Whether the standard streams reach a person: the progress line is drawn
// only on a terminal, and binary data is not written to one unasked.
#pragma once

namespace varnex {

bool standard_output_is_terminal();
bool standard_error_is_terminal();

// The width of standard error's terminal in columns; 0 when unknown.
int standard_error_columns();

}  // namespace varnex
