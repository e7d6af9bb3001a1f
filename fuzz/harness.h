// What the fuzz targets share: quiet program output, memory streams, a
// scratch directory, the restoring of process-wide state, the checks of a
// decoder's or loader's result against the reference's, and a check that
// stops the run with a readable reason.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "containers/entry_result.h"
#include "decoders/outcome.h"

namespace varnex::test {
struct Entry;
}

namespace varnex::fuzz {

using Bytes = std::vector<uint8_t>;

// Heap budget of the targets: the decoders' block (the budget less 30000
// bytes) is then 96 KiB, past the 64 KiB mark and quick to reach, and small
// enough for the sanitizer allocator to serve it without a fresh mapping,
// which would cost more than the rest of an exec.
inline constexpr uint32_t kSmallBudget = 30000 + (96u << 10);

// Aborts with the reason when cond is false, so that libFuzzer keeps the input.
#define FUZZ_CHECK(cond)                                                                   \
    do {                                                                                   \
        if (!(cond)) ::varnex::fuzz::check_failed(#cond, __FILE__, __LINE__);              \
    } while (0)
[[noreturn]] void check_failed(const char* what, const char* file, int line);

// The program's diagnostics (the C stream stderr) and its standard output
// go to /dev/null; libFuzzer's log and the sanitizer reports keep the
// original standard error. Standard input reads from /dev/null.
void silence_program_output();

// The start-up hook of a target whose only set-up is quiet program output.
#define FUZZ_QUIET_START()                                          \
    extern "C" int LLVMFuzzerInitialize(int*, char***) {            \
        ::varnex::fuzz::silence_program_output();                   \
        return 0;                                                   \
    }

// Takes bytes from the front of the input.
struct Input {
    const uint8_t* data;
    size_t size;
    uint8_t byte();                 // 0 when the input is used up
    uint32_t be(int count);         // count bytes, big-endian, missing ones 0
    Bytes take(size_t count);       // at most count bytes
    Bytes rest();
};

// A fresh directory below the system's temporary directory, made once per
// process; the targets keep it for the whole run.
std::string make_scratch_dir(const char* tag);
// Makes such a directory the current one; short relative names keep the
// program's path mapping cheap.
void enter_scratch_dir(const char* tag);
void write_whole_file(const std::string& path, const Bytes& data);
// Removes everything below dir, keeping dir.
void empty_dir(const std::string& dir);

// A palette block outside the program's heap, so that the heap counts
// only what the program allocates.
const uint8_t* test_palette();

// A decoder's result against the reference's for the same stream, nothing
// when the stream is broken: a broken stream fails, a sound one gives its
// bytes when the decoder must accept them (accepted), else it is declined.
// Only an accepted result may hand out a block and hold heap.
void check_decoded(const Heap& heap, const Decoded& got, const std::optional<Bytes>& expected, bool accepted);

// Loads record index of the container at path and checks the outcome
// against expected, with blocks from a heap of kSmallBudget; nothing may stay
// on it once the block is freed.
using EntryLoader = std::function<Load(const Reading& io, const std::string& path, int32_t index)>;
void check_entry_load(const EntryLoader& load, const std::string& path, int32_t index, const test::Entry& expected);

}  // namespace varnex::fuzz
