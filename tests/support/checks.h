// Checks shared by the tests of the file loaders: what a load leaves open,
// the diagnostic line the program writes, and one entry load with the checks
// that hold on every outcome.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "base/block.h"
#include "containers/entry_result.h"
#include "decoders/outcome.h"
#include "diagnostics/messages.h"
#include "support/formats.h"

namespace varnex::test {

// A decoder's result as the loaders report it: the byte count (-1 failed,
// 0 declined) and the line varnex writes for a failure.
struct Reported {
    Block block;
    int32_t out_size;
    std::string err;
};
Reported as_reported(Decoded d);

// The descriptors the process has open.
int open_descriptors();

// The line the program writes to standard error for m, with arg in place of
// its %s (if any).
std::string diagnostic(const Message& m, const std::string& arg = "");

// The size load_checked shows for a failed load, which hands out nothing.
inline constexpr int32_t kUntouched = -12345;

struct Loaded {
    int result;
    int32_t size;
    Bytes data;  // the handed-out bytes
    std::string err;
};

// An entry loader of one run's reading state, as the tests call it.
using EntryLoader = std::function<Load(const Reading& io, const std::string& path, int32_t index)>;

// One load by loader, with the checks that hold on every outcome: nothing
// stays open, heap holds only the handed-out block, and a failure hands out
// nothing. err holds the line varnex writes to standard error for it.
Loaded load_checked(Heap& heap, const EntryLoader& loader, const std::string& path, int32_t index);

// A load from a container cut short against the load of the whole one: the
// same outcome when the record's bytes are all there (complete), else a
// failure with the line of a short read.
void expect_whole_or_read_failure(const Loaded& got, const Loaded& whole, bool complete);

}  // namespace varnex::test
