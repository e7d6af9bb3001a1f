#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/byte_source.h"
#include "platform/file_source.h"
#include "platform/input_files.h"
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

// What one open of the path gives: nothing (with errno), or the bytes read.
std::string opened(const InputFiles& files, const std::string& dos_path) {
    errno = 0;
    const std::unique_ptr<ByteSource> in = files.open(dos_path);
    if (in == nullptr) return "refused, errno " + std::to_string(errno);
    std::string bytes(100, '\0');
    bytes.resize(in->read(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()));
    return bytes;
}

// A run's files kept open give, at each open, what opening the path gives:
// whatever becomes of the file between two opens.
TEST(HostFiles, KeptOpenTheyGiveWhatThePathNamesAtEachOpen) {
    ScratchDir dir;
    const std::string path = dir / "A.BIN";
    const std::string dos_path = dir.path() + "\\A.BIN";
    const std::unique_ptr<InputFiles> kept = host_files().kept_open();
    ASSERT_NE(kept, nullptr);
    write_file(path, bytes_of("first"));
    const std::unique_ptr<ByteSource> early = kept->open(dos_path);
    ASSERT_NE(early, nullptr);

    struct Change {
        const char* name;
        void (*make)(const std::string& path);
    } changes[] = {
        {"unchanged", [](const std::string&) {}},
        {"rewritten in place", [](const std::string& p) { write_file(p, bytes_of("second, longer")); }},
        {"cut short in place", [](const std::string& p) { ASSERT_EQ(::truncate(p.c_str(), 3), 0); }},
        {"replaced by a rename", [](const std::string& p) {
             write_file(p + ".new", bytes_of("third"));
             std::filesystem::rename(p + ".new", p);
         }},
        {"made unreadable", [](const std::string& p) { ASSERT_EQ(::chmod(p.c_str(), 0), 0); }},
        {"removed", [](const std::string& p) { std::filesystem::remove(p); }},
        {"a FIFO in its place", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
        {"a file again", [](const std::string& p) {
             std::filesystem::remove(p);
             write_file(p, bytes_of("fourth"));
         }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        c.make(path);
        const std::string fresh = opened(host_files(), dos_path);
        EXPECT_EQ(opened(*kept, dos_path), fresh);
        EXPECT_EQ(opened(*kept, dos_path), fresh) << "opened twice";
    }
    // A source keeps the file it opened, as a stream does.
    uint8_t byte = 0;
    ASSERT_EQ(early->read(&byte, 1), 1u);
    EXPECT_EQ(byte, 's') << "the first file, rewritten in place before its replacement";
}

// Files held open give, at each open and in their length, the file first
// opened as it is now: changes in place are seen, a new file under the
// path is not.
TEST(HostFiles, HeldOpenTheyGiveTheFileFirstOpened) {
    ScratchDir dir;
    const std::string path = dir / "A.BIN";
    const std::string dos_path = dir.path() + "\\A.BIN";
    const std::unique_ptr<InputFiles> held = host_files().held_open();
    ASSERT_NE(held, nullptr);
    write_file(path, bytes_of("first"));
    EXPECT_EQ(opened(*held, dos_path), "first");

    struct Change {
        const char* name;
        void (*make)(const std::string& path);
        const char* held_gives;
    } changes[] = {
        {"rewritten in place", [](const std::string& p) { write_file(p, bytes_of("second, longer")); },
         "second, longer"},
        {"cut short in place", [](const std::string& p) { ASSERT_EQ(::truncate(p.c_str(), 3), 0); }, "sec"},
        {"replaced by a rename", [](const std::string& p) {
             write_file(p + ".new", bytes_of("third"));
             std::filesystem::rename(p + ".new", p);
         },
         "sec"},
        {"removed", [](const std::string& p) { std::filesystem::remove(p); }, "sec"},
        {"a FIFO in its place", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, "sec"},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        c.make(path);
        EXPECT_EQ(opened(*held, dos_path), c.held_gives);
        EXPECT_EQ(held->size_of(dos_path), static_cast<int64_t>(std::string(c.held_gives).size()));
    }
}
#endif

}  // namespace
}  // namespace varnex::test
