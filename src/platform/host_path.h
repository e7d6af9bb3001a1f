// The program names every file by a DOS path text (drive part, backslashes,
// any case). Each file operation maps that text to a host path at the last
// moment, so that messages can always show the text the program formed.
#pragma once
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace varnex {

// Maps a DOS path text to a host path: a leading drive part "X:" is dropped,
// separator backslashes become '/', and each component that does not exist
// as spelled takes the spelling of an entry of its parent directory that
// matches it with ASCII letters compared without case, when there is one.
std::string host_path(std::string_view dos_path);

// While one lives, a directory part that was mapped and checked once is taken
// as mapped for the rest of its life: the operations on one output file
// (delete, measure, create) follow one another within microseconds.
class HostPathScope {
public:
    HostPathScope();
    ~HostPathScope();
    HostPathScope(const HostPathScope&) = delete;
    HostPathScope& operator=(const HostPathScope&) = delete;
};

// The file operations, each on the mapped path; errno as the host leaves it.
FILE* host_fopen_read(std::string_view dos_path);
int host_stat(std::string_view dos_path, struct stat* st);
int host_unlink(std::string_view dos_path);
// Opens for writing only, created when missing and truncated when present,
// readable and writable. Returns the descriptor or -1.
int host_create(std::string_view dos_path);

}  // namespace varnex
