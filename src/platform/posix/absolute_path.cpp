/*
 * Resolves a path through realpath, with "" taken as the current directory; absolute is written
 * only on success.
 */
#include "platform/absolute_path.h"

#include <cstdlib>

namespace varnex {

bool absolute_path(const std::string& host_path, std::string& absolute) {
    char* real = ::realpath(host_path.empty() ? "." : host_path.c_str(), nullptr);
    if (real == nullptr) return false;
    absolute = real;
    std::free(real);
    return true;
}

}  // namespace varnex
