// A straightforward byte-at-a-time type F decoder: the baseline that the
// program's expander is measured against.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

namespace varnex::bench {

// Expands the stream into out (resized to capacity first); returns the
// number of bytes, or -1 on a malformed stream.
int64_t reference_expand_type_f(FILE* stream, std::vector<uint8_t>& out, size_t capacity);

}  // namespace varnex::bench
