// Several files that take their names together (an archive pair, a data
// file and its index): each is written whole to a temporary file of the
// output directory and flushed to the disk; only when every one of them
// is, they take their names one after the other, with the signals that end
// the process held off until the last. A failure before the first rename
// leaves every old file as it was and no temporary file behind.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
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
    void start_writing(std::vector<OutputFile> files);
    bool finish_writing();

    // Gives each written file its name, in order; false with the failure
    // (the renamed ones stand).
    bool commit();

    // Removes what was written; the old files stay.
    void discard();

    // Stops the writing (its files are not wanted after all) and removes
    // what it wrote.
    void cancel();

    const OutputFailure& failure() const { return failure_; }

private:
    bool write_all();

    OutputDirectory dir_;
    std::vector<OutputFile> files_;
    std::vector<PendingFile> pending_;
    std::thread writer_;
    bool written_ = false;
    std::atomic<bool> cancelled_{false};
    OutputFailure failure_;
};

}  // namespace varnex
