#include "output/output_file.h"

#include <cerrno>

#include "platform/host_names.h"
#include "platform/keyboard.h"
#include "platform/sjis.h"

namespace varnex {
namespace {

constexpr int32_t kMaxWrite = 32768;
constexpr int kCtrlC = 3;

Reporter* g_prompting = nullptr;  // whose prompt is waiting for its key

void key_is_there() { g_prompting->prompt(msg::swap_key_taken); }

// The disk-swap prompt: true to measure again, false when the user stops.
bool ask_for_another_disk(Reporter& reporter) {
    reporter.prompt(msg::swap_short);
    reporter.prompt(msg::swap_change);
    reporter.prompt(msg::swap_stop);
    reporter.prompt(msg::swap_ask);
    g_prompting = &reporter;
    int key = wait_and_read_key(key_is_there);
    g_prompting = nullptr;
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

Space check_output_space(const OutputDirectory& dir, int32_t size) {
    const int64_t free_bytes = dir.free_space();
    if (free_bytes < 0) return Space::unknown;
    return free_bytes >= size ? Space::enough : Space::short_of_room;
}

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
    const bool dos_texts = out.text == TextMode::bytes;

    for (;;) {
        if (!out.handle) out.handle.emplace(out.dos_dir, out.free_space, dos_texts);
        // The old file goes first, so that its room counts as free.
        if (out.handle->remove(file) != 0 && errno != ENOENT) {
            report_system_error(reporter, path, errno, name_at);
            return false;
        }
        const Space space = check_output_space(*out.handle, size);
        if (space == Space::unknown) {
            reporter.notice(msg::space_unknown);
            return false;
        }
        if (space == Space::enough) break;
        if (!ask_for_another_disk(reporter)) return false;
        out.handle.reset();
    }

    OutputDirectory& dir = *out.handle;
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

}  // namespace varnex
