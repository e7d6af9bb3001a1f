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
    // A writer still waiting for bytes gets none now.
    {
        const std::lock_guard<std::mutex> lock(arriving_);
        for (const bool whole : whole_) cancelled_ = cancelled_ || !whole;
    }
    arrived_.notify_one();
    if (writer_.joinable()) writer_.join();
    discard();
}

void OutputSet::start_writing(std::vector<OutputFile> files, bool arriving) {
    files_ = std::move(files);
    whole_.assign(files_.size(), !arriving);
    // A signal that ends the process removes what stands under a temporary
    // name, and a file size limit is a failed write; the handlers must be in
    // place before the writer's first file.
    install_cleanup_handlers();
    writer_ = std::thread([this] { written_ = write_all(); });
}

void OutputSet::arrive(size_t k, std::span<const uint8_t> bytes, bool whole) {
    {
        const std::lock_guard<std::mutex> lock(arriving_);
        files_[k].bytes = bytes;
        whole_[k] = whole;
    }
    arrived_.notify_one();
}

bool OutputSet::next_bytes(size_t k, size_t done, std::span<const uint8_t>& piece) {
    std::unique_lock<std::mutex> lock(arriving_);
    arrived_.wait(lock, [&] { return cancelled_ || whole_[k] || files_[k].bytes.size() >= done + kPiece; });
    if (cancelled_) return false;
    const std::span<const uint8_t> bytes = files_[k].bytes;
    piece = bytes.subspan(done, std::min(kPiece, bytes.size() - done));
    return true;
}

void OutputSet::cancel() {
    {
        const std::lock_guard<std::mutex> lock(arriving_);
        cancelled_ = true;
    }
    arrived_.notify_one();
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
    for (size_t k = 0; k < files_.size(); ++k) {
        const std::string& name = files_[k].name;
        pending_.emplace_back();
        PendingFile& file = pending_.back();
        const auto failed = [&] {
            failure_ = OutputFailure{name, errno, {}};
            return false;
        };
        if (dir_.create_temporary(file) != 0) return failed();
        for (size_t done = 0;;) {
            // In pieces, each sent on to the disk as soon as it is written,
            // so that the flush at the end has little left to wait for.
            // After a short write the next one gives the reason (a full
            // disk, the file size limit).
            std::span<const uint8_t> piece;
            if (!next_bytes(k, done, piece)) return false;
            if (piece.empty()) break;
            const long n = OutputDirectory::write_to(file.fd, piece.data(), piece.size());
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

bool OutputSet::commit(Naming naming) {
    // Another run naming files here (a second pack) waits until this set
    // has all its names, so two sets never mix. Waited for before the
    // signals are held, so that a wait can still be ended.
    dir_.lock_names();
    const bool named = commit_held(naming);
    dir_.unlock_names();
    return named;
}

bool OutputSet::commit_held(Naming naming) {
    const FatalSignalsHeld held;
    for (size_t k = 0; k < pending_.size(); ++k) {
        if (dir_.commit(pending_[k], files_[k].name, naming) != 0) {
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
