/*
 * Feeds fuzz targets with bytes cut from one input and holds program results against reference
 * ones. Input is a cursor whose reads shorten it, so the order of calls decides which bytes each
 * field gets. The result checks compare status, size, contents and heap use, and end in
 * check_failed, which aborts the process. Scratch directories are recorded in one process-wide
 * list that an exit handler empties from disk.
 */
#include "harness.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "base/byte_source.h"
#include "base/heap.h"
#include "decoders/sprite_set.h"
#include "diagnostics/reporter.h"
#include "platform/input_files.h"
#include "support/reference.h"

namespace varnex::fuzz {

void check_failed(const char* what, const char* file, int line) {
    // The original standard error: the C stream may have been silenced.
    char text[512];
    const int n = std::snprintf(text, sizeof text, "fuzz check failed: %s (%s:%d)\n", what, file, line);
    // snprintf returns the length the full text would have had, so a cut message is written as the
    // 511 characters that fit.
    if (n > 0) (void)!::write(2, text, static_cast<size_t>(n) < sizeof text ? static_cast<size_t>(n) : sizeof text - 1);
    std::abort();
}

void silence_program_output() {
    // Opened for both reading and writing because the one descriptor replaces standard input and
    // standard output.
    const int null_fd = ::open("/dev/null", O_RDWR);
    if (null_fd < 0) std::abort();
    ::dup2(null_fd, STDIN_FILENO);
    // Text still buffered must leave before the descriptor is replaced, or it would end up in
    // /dev/null.
    std::fflush(stdout);
    ::dup2(null_fd, STDOUT_FILENO);
    ::close(null_fd);
    // libFuzzer took its own copy of the stream pointer at start-up, and the
    // sanitizers write to descriptor 2: only the program's stream moves.
    FILE* quiet = std::fopen("/dev/null", "w");
    if (quiet == nullptr) std::abort();
    stderr = quiet;
}

uint8_t Input::byte() {
    if (size == 0) return 0;
    --size;
    return *data++;
}

// Missing bytes count as low-order zeros: be(3) with only 01 02 left gives 0x010200.
uint32_t Input::be(int count) {
    uint32_t v = 0;
    for (int k = 0; k < count; ++k) v = (v << 8) | byte();
    return v;
}

Bytes Input::take(size_t count) {
    // Lengths come from the input itself and may exceed what is left, so the count is cut before
    // the pointer moves.
    if (count > size) count = size;
    Bytes out(data, data + count);
    data += count;
    size -= count;
    return out;
}

Bytes Input::rest() { return take(size); }

namespace {

// The list is built on first use, before the exit handler is registered, so the handler runs
// before the list is destroyed.
std::vector<std::string>& scratch_dirs() {
    static std::vector<std::string> dirs;
    return dirs;
}

void remove_scratch_dirs() {
    // With an error code, remove_all reports failures without throwing a filesystem error out of
    // the exit handler.
    std::error_code ignored;
    for (const std::string& dir : scratch_dirs()) std::filesystem::remove_all(dir, ignored);
}

}  // namespace

std::string make_scratch_dir(const char* tag) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string("varnex-fuzz-") + tag + "-XXXXXX")).string();
    // mkdtemp replaces the X characters in place, so pattern holds the real directory name from
    // here on.
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    // Gone when the run ends normally; a crash leaves it for a look.
    if (scratch_dirs().empty()) std::atexit(remove_scratch_dirs);
    scratch_dirs().push_back(pattern);
    return pattern;
}

void enter_scratch_dir(const char* tag) {
    if (::chdir(make_scratch_dir(tag).c_str()) != 0) std::abort();
}

void write_whole_file(const std::string& path, const Bytes& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!out) std::abort();
}

void empty_dir(const std::string& dir) {
    for (const auto& entry : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(entry.path());
}

const uint8_t* test_palette() {
    static const Bytes block = [] {
        Bytes b(kPaletteBlockSize);
        // The shifted term keeps the block from repeating every 256 bytes: k = 0 gives 0, k = 256
        // gives 8.
        for (size_t k = 0; k < b.size(); ++k) b[k] = static_cast<uint8_t>(k * 7 + (k >> 5));
        return b;
    }();
    return block.data();
}

void check_decoded(const Heap& heap, const Decoded& got, const std::optional<Bytes>& expected, bool accepted) {
    // Folds status and size into one number: the size when accepted, 0 when declined, -1 for any
    // other status.
    const int32_t out_size = got.status == DecodeStatus::accepted ? got.size
                             : got.status == DecodeStatus::declined ? 0
                                                                    : -1;
    const Block& block = got.block;
    if (!expected) {
        FUZZ_CHECK(out_size == -1);
    } else {
        FUZZ_CHECK(out_size == (accepted ? static_cast<int32_t>(expected->size()) : 0));
    }
    if (out_size > 0) {
        FUZZ_CHECK(block.capacity() >= out_size);
        FUZZ_CHECK(std::memcmp(block.data(), expected->data(), expected->size()) == 0);
    } else {
        FUZZ_CHECK(!block);
        // Heap use is checked only here, since an accepted result still holds its block.
        FUZZ_CHECK(heap.in_use == 0);
    }
}

void check_entry_load(const EntryLoader& load, const std::string& path, int32_t index, const test::Entry& expected) {
    // A new heap for each load means that bytes still in use at the end can only come from this
    // load.
    Heap heap(kSmallBudget);
    Load loaded = load(Reading{host_files(), heap}, path, index);
    const Block& block = loaded.block;
    const int32_t got = loaded.size;
    const int result = static_cast<int>(loaded.result);
    FUZZ_CHECK(result == expected.result);
    if (result < 0) {
        FUZZ_CHECK(!block && got == 0);
    } else {
        FUZZ_CHECK(got == static_cast<int32_t>(expected.bytes.size()) && block.capacity() >= got);
        FUZZ_CHECK(std::memcmp(block.data(), expected.bytes.data(), expected.bytes.size()) == 0);
    }
    // The block has to be released before the heap count can be expected to reach zero.
    loaded.block.reset();
    FUZZ_CHECK(heap.in_use == 0);
}

}  // namespace varnex::fuzz
