// Type F expansion of arbitrary bytes, checked against the reference
// expander. Input: stored_size (4 bytes, big-endian, any value), then the
// stream.
#include "decoders/type_f.h"
#include "harness.h"
#include "platform/heap.h"
#include "support/reference.h"

using namespace varnex;
using varnex::fuzz::Bytes;

FUZZ_QUIET_START()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input{data, size};
    const auto stored_size = static_cast<int32_t>(input.be(4));
    const Bytes stream = input.rest();

    heap_set_budget(fuzz::kSmallBudget);
    {
        fuzz::MemoryStream in(stream);
        int32_t out_size = 12345;
        Block block = expand_type_f(in.get(), stored_size, out_size);

        const auto expected = test::expand_type_f_reference(stream, fuzz::kSmallBudget - 30000);
        const auto n = expected ? static_cast<int32_t>(expected->size()) : 0;
        const bool accepted = n > 0 && (n > stored_size || (n > 36 && test::sg_header(expected->data())));
        fuzz::check_decoded(block, out_size, expected, accepted);
        // The expansion's block is exactly as long as the data, and the only one.
        if (out_size > 0) {
            FUZZ_CHECK(block.capacity() == out_size);
            FUZZ_CHECK(heap_bytes_in_use() == static_cast<uint32_t>(out_size));
        }
    }
    FUZZ_CHECK(heap_bytes_in_use() == 0);
    fuzz::restore_globals();
    return 0;
}
