#include "platform/huge_pages.h"

namespace varnex {

// Windows has no such advice for ordinary users: large pages there need a
// privilege.
void advise_huge_pages(void*, size_t) {}

}  // namespace varnex
