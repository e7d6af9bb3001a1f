// Type F expansion of arbitrary bytes, checked against the reference
// expander. Input: stored_size (4 bytes, big-endian, any value), then the
// stream.
#include "base/heap.h"
#include "decoders/type_f.h"
#include "harness.h"
#include "support/reference.h"

using namespace varnex;
using varnex::fuzz::Bytes;

FUZZ_QUIET_START()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input{data, size};
    const auto stored_size = static_cast<int32_t>(input.be(4));
    const Bytes stream = input.rest();

    Heap heap(fuzz::kSmallBudget);
    {
        MemorySource in(stream);
        const Decoded got = expand_type_f(heap, in, stored_size);

        const auto expected = test::expand_type_f_reference(stream, fuzz::kSmallBudget - 30000);
        const auto n = expected ? static_cast<int32_t>(expected->size()) : 0;
        const bool accepted = n > 0 && (n > stored_size || (n > 36 && test::sg_header(expected->data())));
        fuzz::check_decoded(heap, got, expected, accepted);
        // The expansion's block is exactly as long as the data, and the only one.
        if (got.status == DecodeStatus::accepted) {
            FUZZ_CHECK(got.block.capacity() == got.size);
            FUZZ_CHECK(heap.in_use == static_cast<uint32_t>(got.size));
        }
    }
    FUZZ_CHECK(heap.in_use == 0);
    return 0;
}
