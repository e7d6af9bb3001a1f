#include "support/checks.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/heap.h"

namespace varnex::test {

int open_descriptors() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

std::string diagnostic(const Message& m, const std::string& arg) {
    std::string text = m.sjis;
    if (const auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, arg);
    return "varnex: " + text + "\n";
}

Loaded load_checked(EntryLoader loader, const std::string& path, int32_t index) {
    const uint32_t heap_before = heap_bytes_in_use();
    const int fds_before = open_descriptors();
    Block block;
    int32_t size = kUntouched;
    testing::internal::CaptureStderr();
    const int result = loader(path, index, block, size);
    Loaded out{result, size, {}, testing::internal::GetCapturedStderr()};
    EXPECT_EQ(open_descriptors(), fds_before) << "record " << index;
    if (result >= 0) {
        EXPECT_TRUE(block);
        EXPECT_GT(size, 0);
        EXPECT_LE(size, block.capacity());
        if (block && size > 0 && size <= block.capacity()) out.data.assign(block.data(), block.data() + size);
    } else {
        EXPECT_FALSE(block) << "record " << index;
        EXPECT_EQ(size, kUntouched) << "record " << index;
    }
    block.reset();
    EXPECT_EQ(heap_bytes_in_use(), heap_before) << "record " << index;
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
