// The output directory of a run, opened once: its descriptor, and the names
// it holds as they match without regard to case. Every file is made under a
// temporary name inside it and takes its final name only when complete, so
// that no name ever stands for a partial file and no link planted meanwhile
// is followed.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/folded_names.h"
#include "platform/free_space.h"

namespace varnex {

class OutputDirectory {
public:
    // The directory named by a DOS text ("" the current one, "X:" a drive
    // alone). One that cannot be opened keeps the reason: deleting in it
    // then finds nothing, and creating fails with that reason.
    // shift_jis false: the directory's text and the names are of the host's
    // own character set (UTF-8), without double-byte characters.
    OutputDirectory(std::string_view dos_dir, FreeSpaceQuery query, bool shift_jis = true);
    ~OutputDirectory();
    OutputDirectory(const OutputDirectory&) = delete;
    OutputDirectory& operator=(const OutputDirectory&) = delete;

    // Deletes the entry that matches name without regard to ASCII case
    // (the exact spelling first). 0, or -1 with errno (ENOENT: none).
    int remove(std::string_view name);

    // Free bytes of the file system that holds the directory (or its
    // nearest existing ancestor when it does not exist), -1 when unknown.
    int64_t free_space() const;

    // A new file under a temporary name that no entry has (".varnex-" and
    // 20 random letters and digits), created exclusively, never through a link; its
    // descriptor, or -1 with errno. A fatal signal removes it.
    int create_temporary(std::string& temp_name);

    // Gives the temporary file the final name, replacing whatever entry
    // holds that name (a link included, which is not followed). 0, or -1
    // with errno; the temporary file is gone either way.
    int commit(const std::string& temp_name, std::string_view name);

    // Removes a temporary file that will not be completed.
    void discard(const std::string& temp_name);

    // One write to a file made by create_temporary: the bytes written, or
    // -1 with errno; retried when a signal interrupts it before any byte.
    static long write_to(int fd, const uint8_t* bytes, size_t size);
    // Closes it; 0, or -1 with errno (a file system may report a failed
    // write only here). Interrupted, it is closed all the same.
    static int close_file(int fd);

private:
    bool listing_current();
    void note_own_change();

    std::string host_dir_;  // "" for the current directory
    FreeSpaceQuery query_;
    int fd_ = -1;
    int open_errno_ = 0;
    bool listed_ = false;
    struct timespec mtime_ = {};
    FoldedNameSet names_;
    bool shift_jis_ = true;  // the texts' character set, for the wide names of Windows
};

}  // namespace varnex
