#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/byte_source.h"
#include "support/formats.h"
#include "support/scratch.h"

namespace varnex::test {
namespace {

// One step of a reader, and what it gave.
std::string step(ByteSource& s, int op, int64_t arg) {
    switch (op) {
        case 0: {
            std::vector<uint8_t> buf(static_cast<size_t>(arg), 0xEE);
            const size_t n = s.read(buf.data(), buf.size());
            buf.resize(n);
            std::string out = "read " + std::to_string(n) + ":";
            uint32_t sum = 0;
            for (const uint8_t b : buf) sum = sum * 31 + b;
            return out + std::to_string(sum);
        }
        case 1:
            return "get " + std::to_string(s.get());
        case 2:
            return "seek " + std::to_string(s.seek(arg));
        case 3:
            return "skip " + std::to_string(s.skip(arg));
        default:
            return "tell " + std::to_string(s.tell());
    }
}

// The host's files read as a C stream reads them, and as bytes in memory
// are: every read, byte, seek, skip and position the same, past the end
// and across the pieces a reader buffers.
TEST(HostFiles, ReadAsAStreamAndAsMemoryAre) {
    ScratchDir dir;
    Bytes data(20000);
    std::mt19937 random(7);
    for (uint8_t& b : data) b = static_cast<uint8_t>(random());
    write_file(dir / "DATA.BIN", data);

    const std::unique_ptr<ByteSource> host = host_files().open(dir.path() + "\\DATA.BIN");
    ASSERT_NE(host, nullptr);
    FILE* stream = std::fopen((dir / "DATA.BIN").c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    FileSource reference(stream, true);
    MemorySource memory(data);

    const int64_t sizes[] = {0, 1, 3, 100, 4095, 4096, 4097, 9000, 32768, 70000};
    const int64_t places[] = {0, 1, 4095, 4096, 12345, 19999, 20000, 20001, 50000};
    static constexpr const char* kOps[] = {"read", "get", "seek", "skip", "tell"};
    std::string trail;  // the steps so far, for a failure's message
    for (int k = 0; k < 3000; ++k) {
        const int op = static_cast<int>(random() % 5);
        int64_t arg = 0;
        if (op == 0) arg = sizes[random() % std::size(sizes)];
        if (op == 2) arg = places[random() % std::size(places)];
        if (op == 3) arg = static_cast<int64_t>(random() % 9000) - 4500;
        const std::string want = step(reference, op, arg);
        trail += std::string(kOps[op]) + "(" + std::to_string(arg) + ") -> " + want + "\n";
        ASSERT_EQ(step(*host, op, arg), want) << trail;
        ASSERT_EQ(step(memory, op, arg), want) << trail;
        // Where a refused seek leaves a C stream is the C library's own
        // choice: every reader starts again from a known place.
        if (want == "seek 0" || want == "skip 0") {
            reference.seek(0);
            host->seek(0);
            memory.seek(0);
        }
    }
    EXPECT_FALSE(host->failed());
    EXPECT_FALSE(host->seek(-1));
}

#if !defined(_WIN32)
// A directory opens and fails at its first read, as a stream on it does
// (Windows opens no directory as a file).
TEST(HostFiles, ADirectoryFailsAtItsFirstRead) {
    ScratchDir dir;
    std::filesystem::create_directory(dir / "SUB");
    const std::unique_ptr<ByteSource> in = host_files().open(dir.path() + "\\SUB");
    ASSERT_NE(in, nullptr);
    uint8_t byte = 0;
    EXPECT_EQ(in->read(&byte, 1), 0u);
    EXPECT_TRUE(in->failed());
    EXPECT_EQ(in->get(), -1);
}
#endif

}  // namespace
}  // namespace varnex::test
