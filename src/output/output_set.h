// Several files that take their names together (an archive pair, a data
// file and its index): each is written whole to a temporary file of the
// output directory and flushed to the disk; only when every one of them
// is, they take their names one after the other, with the signals that end
// the process held off until the last. A failure before the first rename
// leaves every old file as it was and no temporary file behind.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "base/text_mode.h"
#include "platform/output_directory.h"

namespace varnex {

struct OutputFile {
    std::string name;                // the final name in the directory
    std::span<const uint8_t> bytes;  // must stay in place until the set is committed or discarded
};

// What went wrong, and with which file.
struct OutputFailure {
    std::string name;
    int error = 0;
    // Files of the set that had already taken their names (a rename that
    // failed after others succeeded): they stay.
    std::vector<std::string> renamed;
};

class OutputSet {
public:
    // dos_dir: the directory's DOS text, as OutputDirectory takes it.
    OutputSet(std::string_view dos_dir, TextMode text);
    ~OutputSet();
    OutputSet(const OutputSet&) = delete;
    OutputSet& operator=(const OutputSet&) = delete;

    // Starts writing the files on a thread of their own: first every name
    // is checked (a directory under one is refused), then each file is
    // written and flushed. finish_writing waits for it; false with the
    // failure, every temporary file removed.
    // With arriving, the files' bytes are not all in place yet: the writer
    // writes what arrive() has announced and waits for the rest.
    void start_writing(std::vector<OutputFile> files, bool arriving = false);
    bool finish_writing();  // once every file's bytes are whole

    // The bytes of file k so far, and whether they are all of it. They stay
    // in place, and grow only at their end, until the set is committed or
    // discarded.
    void arrive(size_t k, std::span<const uint8_t> bytes, bool whole);

    // Gives each written file its name, in order; false with the failure
    // (the renamed ones stand). With Naming::only_new a name that something
    // holds already fails with EEXIST instead of being replaced.
    bool commit(Naming naming = Naming::replace);

    // Removes what was written; the old files stay.
    void discard();

    // Stops the writing (its files are not wanted after all) and removes
    // what it wrote.
    void cancel();

    const OutputFailure& failure() const { return failure_; }

private:
    bool commit_held(Naming naming);
    bool write_all();
    // The bytes of file k from done on, as far as they have arrived (at
    // least a piece, or all there will be); empty with whole when none are
    // left, and false once cancelled.
    bool next_bytes(size_t k, size_t done, std::span<const uint8_t>& piece);

    OutputDirectory dir_;
    std::vector<OutputFile> files_;
    std::vector<PendingFile> pending_;
    std::thread writer_;
    bool written_ = false;
    std::atomic<bool> cancelled_{false};
    OutputFailure failure_;
    // Guards files_' bytes and whole_ while bytes arrive.
    std::mutex arriving_;
    std::condition_variable arrived_;
    std::vector<bool> whole_;
};

}  // namespace varnex
