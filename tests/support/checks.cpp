#include "support/checks.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <io.h>
#endif

#include <filesystem>

#include "base/heap.h"
#include "containers/entry_stream.h"
#include "diagnostics/reporter.h"
#include "platform/input_files.h"

namespace varnex::test {

namespace {

// The line varnex's console writes to standard error for a diagnostic. It is
// made here rather than captured from the stream: capturing takes a
// temporary file each time, the bulk of a load's cost under wine.
std::string error_lines(const std::optional<Diagnostic>& d) {
    return d ? "varnex: " + diagnostic_text(*d) + "\n" : "";
}

}  // namespace

Reported as_reported(Decoded d) {
    if (d.status == DecodeStatus::accepted) return {std::move(d.block), d.size, ""};
    if (d.status == DecodeStatus::declined) return {Block{}, 0, ""};
    return {Block{}, -1, error_lines(decode_failure(d.status))};
}

#ifdef _WIN32
// The C runtime's descriptors (wine's own /proc/self/fd holds its server's
// too); msvcrt has at most 2048.
int open_descriptors() {
    int n = 0;
    for (int fd = 0; fd < 2048; ++fd)
        if (::_get_osfhandle(fd) != -1) ++n;
    return n;
}
#else
int open_descriptors() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}
#endif

std::string diagnostic(const Message& m, const std::string& arg) {
    std::string text = m.sjis;
    if (const auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, arg);
    return "varnex: " + text + "\n";
}

Loaded load_checked(Heap& heap, const EntryLoader& loader, const std::string& path, int32_t index) {
    const uint32_t heap_before = heap.in_use;
    const int fds_before = open_descriptors();
    Load loaded = loader(Reading{host_files(), heap}, path, index);
    Block& block = loaded.block;
    const int32_t size = loaded.failed() ? kUntouched : loaded.size;
    const int result = static_cast<int>(loaded.result);
    Loaded out{result, size, {}, error_lines(loaded.diagnostic)};
    EXPECT_EQ(open_descriptors(), fds_before) << "record " << index;
    if (result >= 0) {
        EXPECT_TRUE(block);
        EXPECT_GT(size, 0);
        EXPECT_LE(size, block.capacity());
        if (block && size > 0 && size <= block.capacity()) out.data.assign(block.data(), block.data() + size);
    } else {
        EXPECT_FALSE(block) << "record " << index;
        EXPECT_EQ(loaded.size, 0) << "record " << index;
    }
    block.reset();
    EXPECT_EQ(heap.in_use, heap_before) << "record " << index;
    return out;
}

void expect_whole_or_read_failure(const Loaded& got, const Loaded& whole, bool complete) {
    if (complete) {
        EXPECT_EQ(got.result, whole.result);
        EXPECT_EQ(got.data, whole.data);
        EXPECT_EQ(got.err, "");
    } else {
        EXPECT_EQ(got.result, -1);
        EXPECT_TRUE(got.err == diagnostic(msg::block_read_failed) || got.err == diagnostic(msg::data_read_failed))
            << got.err;
    }
}

}  // namespace varnex::test
