// The output directory of a run, opened once: its descriptor, and the names
// it holds as they match without regard to case. Every file is made as a
// temporary file inside it and takes its final name only when complete, so
// that no name ever stands for a partial file and no link planted meanwhile
// is followed.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "base/text_mode.h"
#include "platform/free_space.h"

namespace varnex {

// A file being made in the output directory: its descriptor and its
// temporary name, "" for a file that has none (a file of the directory that
// no name reaches, gone with its descriptor unless it is given its name).
// Closed with the record when still open.
// Whether a commit may replace what stands under the name.
enum class Naming { replace, only_new };

class PendingFile {
public:
    PendingFile() = default;
    ~PendingFile();
    PendingFile(PendingFile&& other) noexcept : fd(other.fd), temp_name(std::move(other.temp_name)) { other.fd = -1; }
    PendingFile& operator=(PendingFile&&) = delete;
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    int fd = -1;
    std::string temp_name;
};

// How temporary files are made: without a name where the file system can
// (nothing is left even by SIGKILL), else under a temporary name; or always
// under a temporary name.
enum class TemporaryFiles { unnamed_where_possible, named };

class OutputDirectory {
public:
    // The directory named by a DOS text ("" the current one, "X:" a drive
    // alone). One that cannot be opened keeps the reason: deleting in it
    // then finds nothing, and creating fails with that reason.
    // TextMode::utf8: the directory's text and the names are of the host's
    // own character set (UTF-8), without double-byte characters.
    OutputDirectory(std::string_view dos_dir, FreeSpaceQuery query, TextMode text = TextMode::bytes,
                    TemporaryFiles temporaries = TemporaryFiles::unnamed_where_possible);
    ~OutputDirectory();
    OutputDirectory(const OutputDirectory&) = delete;
    OutputDirectory& operator=(const OutputDirectory&) = delete;

    // Deletes the entry that matches name without regard to ASCII case
    // (the exact spelling first). 0, or -1 with errno (ENOENT: none).
    // Meant to be followed by the commit of the file that takes its place:
    // the directory's time after both changes is taken there.
    int remove(std::string_view name);

    // Free bytes of the file system that holds the directory (or its
    // nearest existing ancestor when it does not exist), -1 when unknown.
    int64_t free_space() const;

    // A new file that no entry's name reaches, created exclusively, never
    // through a link: unnamed where the host allows, else under a temporary
    // name (".varnex-" and 20 random letters and digits), which a fatal
    // signal removes. 0, or -1 with errno.
    int create_temporary(PendingFile& file);

    // Whether create_unnamed makes files here: the last temporary file that
    // create_temporary made in this directory had no name (never on
    // Windows).
    bool makes_unnamed_files() const;

    // A new unnamed file, made as create_temporary makes one but without
    // touching what the directory keeps, so that several threads may call
    // it at once while one other uses the directory. 0, or -1 with errno.
    int create_unnamed(PendingFile& file) const;

    // One write to a pending file: the bytes written, or -1 with errno;
    // retried when a signal interrupts it before any byte.
    static long write_to(int fd, const uint8_t* bytes, size_t size);

    // Closes the file and gives it the final name, replacing whatever entry
    // holds that name (a link included, which is not followed); with
    // Naming::only_new, only when nothing holds it (EEXIST otherwise). 0,
    // or -1 with errno (a file system may report a failed write only when
    // the file is closed); the file is gone on a failure.
    int commit(PendingFile& file, std::string_view name, Naming naming = Naming::replace);

    // Closes a named temporary file ahead of commit, so that a failure
    // that only the closing reports is known before any name changes; an
    // unnamed file stays open, as it must until it is named. 0, or -1 with
    // errno, the file gone.
    int close_named(PendingFile& file);

    // Closes and removes a file that will not be completed.
    void discard(PendingFile& file);

    // Flushes a pending file's bytes to the disk. 0, or -1 with errno.
    static int sync(const PendingFile& file);

    // Holds the directory against every other run that gives names there
    // with these calls (a second pack into it), until unlock_names: an
    // advisory lock on the directory itself, waited for. Where the file
    // system or the host has no such lock, names are given unheld.
    void lock_names();
    void unlock_names();

    // Asks the host to start writing bytes just written to the disk, without
    // waiting for it (a later sync then has less to do); a hint only.
    static void start_writeback(const PendingFile& file, size_t offset, size_t size);

    // Whether a commit could give a file this name: nothing stands under
    // it, or a file or a link (which the commit replaces). 0, or -1 with
    // errno: EISDIR for a directory, the reason when it cannot be looked at.
    int check_replaceable(std::string_view name) const;

private:
    // What the host keeps of the directory: how it reaches it, and what it
    // knows of its names.
    struct Host;

    std::string host_dir_;  // "" for the current directory
    FreeSpaceQuery query_;
    int open_errno_ = 0;  // why the directory cannot be used; 0 when it can
    std::unique_ptr<Host> host_;
};

}  // namespace varnex
