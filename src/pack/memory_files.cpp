/*
 * Answers opens and size queries from byte views filed under exact path texts; an unknown text
 * sets errno to ENOENT, as a missing disk file would.
 */
#include "pack/memory_files.h"

#include <cerrno>

namespace varnex {

std::unique_ptr<ByteSource> MemoryFiles::open(std::string_view dos_path) const {
    const auto it = files_.find(dos_path);
    if (it == files_.end()) {
        errno = ENOENT;
        return nullptr;
    }
    return std::make_unique<MemorySource>(it->second);
}

int64_t MemoryFiles::size_of(std::string_view dos_path) const {
    const auto it = files_.find(dos_path);
    if (it == files_.end()) {
        errno = ENOENT;
        // An empty container has size 0, so -1 stands apart from it.
        return -1;
    }
    return static_cast<int64_t>(it->second.size());
}

}  // namespace varnex
