#include "output/output_set.h"

#include <algorithm>
#include <cerrno>

#include "platform/signals.h"

namespace varnex {
namespace {

constexpr size_t kPiece = 2u << 20;

}  // namespace

OutputSet::OutputSet(std::string_view dos_dir, TextMode text)
    : dir_(dos_dir, nullptr, text, TemporaryFiles::unnamed_where_possible) {}

OutputSet::~OutputSet() {
    if (writer_.joinable()) writer_.join();
    discard();
}

void OutputSet::start_writing(std::vector<OutputFile> files) {
    files_ = std::move(files);
    // A signal that ends the process removes what stands under a temporary
    // name; the handlers must be in place before the writer's first file.
    install_cleanup_handlers();
    report_file_size_limit_as_error();
    writer_ = std::thread([this] { written_ = write_all(); });
}

void OutputSet::cancel() {
    cancelled_ = true;
    if (writer_.joinable()) writer_.join();
    discard();
}

bool OutputSet::finish_writing() {
    if (writer_.joinable()) writer_.join();
    if (!written_) discard();
    return written_;
}

bool OutputSet::write_all() {
    // A name that no rename can take is known before any file is made.
    for (const OutputFile& f : files_) {
        if (dir_.check_replaceable(f.name) != 0) {
            failure_ = OutputFailure{f.name, errno, {}};
            return false;
        }
    }
    pending_.reserve(files_.size());
    for (const OutputFile& f : files_) {
        pending_.emplace_back();
        PendingFile& file = pending_.back();
        const auto failed = [&] {
            failure_ = OutputFailure{f.name, errno, {}};
            return false;
        };
        if (dir_.create_temporary(file) != 0) return failed();
        for (size_t done = 0; done < f.bytes.size();) {
            if (cancelled_) return false;
            // In pieces, each sent on to the disk as soon as it is written,
            // so that the flush at the end has little left to wait for.
            // After a short write the next one gives the reason (a full
            // disk, the file size limit).
            const size_t piece = std::min(kPiece, f.bytes.size() - done);
            const long n = OutputDirectory::write_to(file.fd, f.bytes.data() + done, piece);
            if (n < 0) return failed();
            if (n == 0) {
                errno = ENOSPC;
                return failed();
            }
            OutputDirectory::start_writeback(file, done, static_cast<size_t>(n));
            done += static_cast<size_t>(n);
        }
        // These files are the user's edited work: on the disk before any
        // takes its name.
        if (OutputDirectory::sync(file) != 0 || dir_.close_named(file) != 0) return failed();
    }
    return true;
}

bool OutputSet::commit() {
    const FatalSignalsHeld held;
    for (size_t k = 0; k < pending_.size(); ++k) {
        if (dir_.commit(pending_[k], files_[k].name) != 0) {
            failure_ = OutputFailure{files_[k].name, errno, {}};
            for (size_t j = 0; j < k; ++j) failure_.renamed.push_back(files_[j].name);
            for (size_t j = k + 1; j < pending_.size(); ++j) dir_.discard(pending_[j]);
            pending_.clear();
            return false;
        }
    }
    pending_.clear();
    return true;
}

void OutputSet::discard() {
    for (PendingFile& p : pending_) dir_.discard(p);
    pending_.clear();
}

}  // namespace varnex
