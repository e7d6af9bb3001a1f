#include "output/output_file.h"

#include <cerrno>

#include "base/sjis.h"
#include "platform/host_names.h"
#include "platform/keyboard.h"

namespace varnex {
namespace {

constexpr int32_t kMaxWrite = 32768;
constexpr int kCtrlC = 3;

// Called with the reporter whose prompt is waiting for its key.
void key_is_there(void* reporter) { static_cast<Reporter*>(reporter)->prompt(msg::swap_key_taken); }

// The disk-swap prompt: true to measure again, false when the user stops.
bool ask_for_another_disk(Reporter& reporter) {
    reporter.prompt(msg::swap_short);
    reporter.prompt(msg::swap_change);
    reporter.prompt(msg::swap_stop);
    reporter.prompt(msg::swap_ask);
    int key = wait_and_read_key(key_is_there, &reporter);
    if (key >= 'a' && key <= 'z') key -= 32;
    // The end of input can never bring another answer: it stops as N does.
    if (key < 0 || key == kCtrlC || key == 'N') {
        reporter.notice(msg::conversion_stopped);
        return false;
    }
    return true;
}

// Writes the whole block to fd in pieces; false after reporting why not.
bool write_pieces(Reporter& reporter, int fd, const std::string& path, size_t name_at, const uint8_t* block,
                  int32_t size) {
    for (int32_t left = size; left > 0;) {
        const int32_t chunk = left < kMaxWrite ? left : kMaxWrite;
        const long written = OutputDirectory::write_to(fd, block, static_cast<size_t>(chunk));
        if (written != chunk) {
            if (written < 0)
                report_system_error(reporter, path, errno, name_at);
            else
                report_short_write(reporter, path, static_cast<long>(size), name_at);
            return false;
        }
        left -= chunk;
        block += chunk;
    }
    return true;
}

}  // namespace

bool is_unsafe_output_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return true;
    for (size_t i = 0; i < name.size();) {
        const size_t len = sjis_char_length(name, i);
        if (is_separator_char(name, i, len) || (len == 1 && name[i] == ':')) return true;
        i += len;
    }
    return platform_refuses_name(name);
}

namespace {

Space space_for(int64_t free_bytes, int32_t size) {
    if (free_bytes < 0) return Space::unknown;
    return free_bytes >= size ? Space::enough : Space::short_of_room;
}

constexpr int64_t kCountedBlock = 4096;

// What a file of size bytes takes in the count of the room: its bytes in
// whole 4 KiB blocks, and one block more for what the file system keeps
// about it.
int64_t counted_room(int32_t size) { return (int64_t{size} + 2 * kCountedBlock - 1) / kCountedBlock * kCountedBlock; }

// Whether the file fits: known from the count while that leaves far more
// than the file needs, else measured, and the count starts again from the
// measure.
Space room_for(OutputTarget& out, int32_t size) {
    const int64_t takes = counted_room(size);
    if (out.room >= 0 && out.room - takes >= kRoomToSpare) {
        out.room -= takes;
        return Space::enough;
    }
    const int64_t free_bytes = out.handle->free_space();
    const Space space = space_for(free_bytes, size);
    out.room = space == Space::enough ? free_bytes - takes : -1;
    return space;
}

}  // namespace

Space check_output_space(const OutputDirectory& dir, int32_t size) { return space_for(dir.free_space(), size); }

namespace {

// The old file of that name goes, so that its room counts as free; false
// after reporting why it cannot.
bool remove_old_file(Reporter& reporter, OutputDirectory& dir, const std::string& file, const std::string& path,
                     size_t name_at) {
    if (dir.remove(file) == 0 || errno == ENOENT) return true;
    report_system_error(reporter, path, errno, name_at);
    return false;
}

// Makes the file's temporary file, writes the bytes and gives it its name.
bool write_and_name(Reporter& reporter, OutputDirectory& dir, const std::string& file, const std::string& path,
                    size_t name_at, const uint8_t* block, int32_t size) {
    PendingFile pending;
    if (dir.create_temporary(pending) != 0) {
        report_system_error(reporter, path, errno, name_at);
        return false;
    }
    if (!write_pieces(reporter, pending.fd, path, name_at, block, size)) {
        dir.discard(pending);
        return false;
    }
    if (dir.commit(pending, file) != 0) {
        report_system_error(reporter, path, errno, name_at);
        return false;
    }
    return true;
}

}  // namespace

bool write_output_file(Reporter& reporter, OutputTarget& out, const std::string& name, const uint8_t* block,
                       int32_t size) {
    // The rules of DOS names work on the name's own bytes; only then does it
    // become a host name, and converting it never makes a separator.
    if (is_unsafe_output_name(name)) {
        report(reporter, msg::unsafe_name, name, 0);
        return false;
    }
    const std::string path = out.dos_dir + name;
    const size_t name_at = out.dos_dir.size();
    const std::string file = host_name(name, out.text);

    for (;;) {
        if (!out.handle) out.handle.emplace(out.dos_dir, out.free_space, out.text);
        if (!remove_old_file(reporter, *out.handle, file, path, name_at)) return false;
        const Space space = room_for(out, size);
        if (space == Space::unknown) {
            reporter.notice(msg::space_unknown);
            return false;
        }
        if (space == Space::enough) break;
        if (!ask_for_another_disk(reporter)) return false;
        out.handle.reset();
        out.room = -1;
    }
    return write_and_name(reporter, *out.handle, file, path, name_at, block, size);
}

bool reserve_room_ahead(OutputTarget& out, const std::string& name, int32_t size) {
    if (!out.handle || !out.handle->makes_unnamed_files() || is_unsafe_output_name(name)) return false;
    const int64_t takes = counted_room(size);
    if (out.room < 0 || out.room - takes < kRoomToSpare) return false;
    out.room -= takes;
    return true;
}

bool write_ahead(const OutputDirectory& dir, const uint8_t* block, int32_t size, PendingFile& file) {
    if (dir.create_unnamed(file) != 0) return false;
    for (int32_t left = size; left > 0;) {
        const int32_t chunk = left < kMaxWrite ? left : kMaxWrite;
        if (OutputDirectory::write_to(file.fd, block, static_cast<size_t>(chunk)) != chunk) return false;
        left -= chunk;
        block += chunk;
    }
    return true;
}

bool name_written_file(Reporter& reporter, OutputTarget& out, const std::string& name, PendingFile& ahead,
                       bool written, const uint8_t* block, int32_t size) {
    const std::string path = out.dos_dir + name;
    const size_t name_at = out.dos_dir.size();
    const std::string file = host_name(name, out.text);
    OutputDirectory& dir = *out.handle;
    if (!remove_old_file(reporter, dir, file, path, name_at)) return false;
    if (written && dir.commit(ahead, file) == 0) return true;
    if (written) {
        report_system_error(reporter, path, errno, name_at);
        return false;
    }
    // Written again here, as any file is, so that what fails says what it
    // says when nothing is written ahead.
    dir.discard(ahead);
    return write_and_name(reporter, dir, file, path, name_at, block, size);
}

}  // namespace varnex
