// Type F expansion of arbitrary bytes, checked against the reference
// expander. Input: stored_size (4 bytes, big-endian, any value), then the
// stream.
#include <cstring>

#include "decoders/type_f.h"
#include "harness.h"
#include "platform/heap.h"
#include "reference.h"

using namespace varnex;
using varnex::fuzz::Bytes;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silence_program_output();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input{data, size};
    const auto stored_size = static_cast<int32_t>(input.be(4));
    const Bytes stream = input.rest();

    heap_set_budget(fuzz::kSmallBudget);
    {
        fuzz::MemoryStream in(stream);
        int32_t out_size = 12345;
        Block block = expand_type_f(in.get(), stored_size, out_size);

        const auto expected = fuzz::expand_type_f_reference(stream, fuzz::kSmallBudget - 30000);
        if (!expected) {
            FUZZ_CHECK(out_size == -1);
        } else {
            const auto n = static_cast<int32_t>(expected->size());
            const bool accepted = n > 0 && (n > stored_size || (n > 36 && fuzz::sg_header(expected->data())));
            FUZZ_CHECK(out_size == (accepted ? n : 0));
        }
        if (out_size > 0) {
            FUZZ_CHECK(block.capacity() == out_size);
            FUZZ_CHECK(std::memcmp(block.data(), expected->data(), expected->size()) == 0);
            FUZZ_CHECK(heap_bytes_in_use() == static_cast<uint32_t>(out_size));
        } else {
            FUZZ_CHECK(!block);
            FUZZ_CHECK(heap_bytes_in_use() == 0);
        }
    }
    FUZZ_CHECK(heap_bytes_in_use() == 0);
    fuzz::restore_globals();
    return 0;
}
