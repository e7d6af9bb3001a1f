// Huge pages under large blocks: the decoders' output blocks take nearly the
// whole heap and are written from their first byte on, and on huge pages
// first touching them costs a fraction of what it costs on small ones.
#pragma once
#include <cstddef>

namespace varnex {

// Asks the host for huge pages under memory of 4 MiB or more that is about
// to be written from its first byte on; smaller memory, and hosts without
// the advice, are left as they are. A heap's MemoryAdvice.
void advise_huge_pages(void* start, size_t size);

}  // namespace varnex
