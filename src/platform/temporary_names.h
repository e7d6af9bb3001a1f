// The names of the output directory's temporary files, which both hosts
// make the same way: ".varnex-" and 20 random letters and digits, 28 ASCII
// bytes in all, longer than any output name of ASCII bytes (a data-file
// name and extension take at most 25), so a temporary name is never an
// entry's.
#pragma once
#include <cerrno>
#include <string>
#include <string_view>

#include "platform/signals.h"

namespace varnex {

inline constexpr std::string_view kTemporaryPrefix = ".varnex-";

// A fresh temporary name. Each thread draws from a generator of its own.
std::string temporary_name();

bool is_temporary_name(std::string_view name);

// Makes something under a fresh temporary name, one not taken, each name
// guarded against a fatal signal before it may exist: name becomes dir (""
// or a directory's text that a name joins as it is) and the temporary name,
// guarded as such with dir_fd. make(name) gives 0, or -1 with errno
// (EEXIST: try another name). 0 with the name still guarded, or -1 with
// errno and nothing guarded.
template <class Make>
int under_temporary_name(int dir_fd, std::string_view dir, std::string& name, Make make) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = std::string(dir) + temporary_name();
        guard_temporary(dir_fd, name.c_str());
        if (make(name.c_str()) == 0) return 0;
        release_temporary(name.c_str());
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace varnex
