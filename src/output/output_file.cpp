#include "output/output_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>

#include "front/messages.h"
#include "platform/printable.h"
#include "front/report_error.h"
#include "platform/free_space.h"
#include "platform/host_path.h"
#include "platform/keyboard.h"
#include "platform/sjis.h"

namespace varnex {
namespace {

constexpr int32_t kMaxWrite = 32768;
constexpr int kCtrlC = 3;

void two_newlines() {
    std::fputs("\n\n", stdout);
    std::fflush(stdout);
}

// The disk-swap prompt: true to measure again, false when the user stops.
bool ask_for_another_disk() {
    std::printf("%s%s%s%s", msg::swap_short.sjis, msg::swap_change.sjis, msg::swap_stop.sjis, msg::swap_ask.sjis);
    std::fflush(stdout);
    int key = wait_and_read_key(two_newlines);
    if (key >= 'a' && key <= 'z') key -= 32;
    // The end of input can never bring another answer: it stops as N does.
    if (key < 0 || key == kCtrlC || key == 'N') {
        std::puts(msg::conversion_stopped.sjis);
        return false;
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
    return false;
}

int check_output_space(std::string_view directory, int32_t size) {
    const int64_t free_bytes = output_free_space(directory);
    if (free_bytes < 0) return -1;
    return free_bytes >= size ? 0 : 1;
}

int write_output_file(const std::string& directory, const std::string& name, const uint8_t* block,
                      int32_t size) {
    if (is_unsafe_output_name(name)) {
        report_error(msg::unsafe_name.sjis, printable(name).c_str());
        return 0;
    }
    const std::string path = directory + name;
    const std::string shown = printable(path);

    // One look at the output directory serves the deletion, the measure and
    // the creation; after a wait at the prompt it is looked at again.
    std::optional<HostPathScope> scope;
    for (;;) {
        scope.emplace();
        // The old file goes first, so that its room counts as free.
        if (host_unlink(path) != 0 && errno != ENOENT) {
            report_error(msg::path_errno.sjis, shown.c_str());
            return 0;
        }
        const int space = check_output_space(directory, size);
        if (space < 0) {
            std::puts(msg::space_unknown.sjis);
            return 0;
        }
        if (space == 0) break;
        if (!ask_for_another_disk()) return 0;
    }

    const int fd = host_create(path);
    if (fd < 0) {
        report_error(msg::path_errno.sjis, shown.c_str());
        return 0;
    }
    for (int32_t left = size; left > 0;) {
        const int32_t chunk = left < kMaxWrite ? left : kMaxWrite;
        const ssize_t written = ::write(fd, block, static_cast<size_t>(chunk));
        if (written != chunk) {
            if (written < 0)
                report_error(msg::path_errno.sjis, shown.c_str());
            else
                report_error(msg::short_write.sjis, shown.c_str(), "write", static_cast<long>(size));
            ::close(fd);
            return 0;
        }
        left -= chunk;
        block += chunk;
    }
    ::close(fd);
    return 1;
}

}  // namespace varnex
