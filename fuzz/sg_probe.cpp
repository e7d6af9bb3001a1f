// The SG header probe on arbitrary 4-byte blocks: it may read those 4 bytes
// and nothing more (the block is exactly that long, so a fifth byte read
// is a heap overflow).
#include <memory>

#include "decoders/probes.h"
#include "harness.h"

using namespace varnex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const auto block = std::make_unique<uint8_t[]>(4);
    for (int k = 0; k < 4; ++k) block[k] = data[k];
    const bool header = data[0] == 'S' && data[1] == 'G' && data[2] >= 1 && data[2] <= 80 && data[3] >= 1 &&
                        data[3] <= 200;
    FUZZ_CHECK(is_sgd_image(block.get()) == (header ? 1 : 0));
    return 0;
}
