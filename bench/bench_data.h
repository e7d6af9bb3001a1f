// The contents the benchmarks convert, shared by the sample writer and the
// decode-loop benchmark so that both measure the same bytes.
#pragma once
#include <cstddef>

#include "support/formats.h"

namespace varnex::bench {

// Text-like data with literal noise that type F compresses about 2.5:1.
test::Bytes mixed_content(size_t size, unsigned seed = 1);

// Plane data (a multiple of 4 bytes) with runs and repeats of 4-byte units.
test::Bytes plane_content(size_t size, unsigned seed = 2);

// The frames of the benchmark's sprite set.
std::vector<test::Frame> sample_frames();

}  // namespace varnex::bench
