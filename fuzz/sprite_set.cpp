// The sprite-set builder on arbitrary bytes, with and without a palette
// block, checked against the reference builder. Input: the kind byte ("N"
// gives 6-byte records), a flags byte (bit 0: palette block present),
// stored_size (3 bytes, big-endian), then the stream.
#include <cstring>

#include "decoders/sprite_set.h"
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
    const uint8_t kind = input.byte();
    const bool with_palette = (input.byte() & 1) != 0;
    const auto stored_size = static_cast<int32_t>(input.be(3));
    const Bytes stream = input.rest();

    heap_set_budget(fuzz::kSmallBudget);
    g_palette = with_palette ? fuzz::test_palette() : nullptr;
    const size_t capacity = fuzz::kSmallBudget - 30000;
    {
        fuzz::MemoryStream in(stream);
        int32_t out_size = 12345;
        Block block = build_sprite_set(in.get(), kind, stored_size, out_size);

        const std::optional<Bytes> expected = fuzz::build_sprite_set_reference(stream, kind, g_palette, capacity);
        if (!expected) {
            FUZZ_CHECK(out_size == -1);
        } else {
            const auto t = static_cast<int32_t>(expected->size());
            FUZZ_CHECK(out_size == (t > stored_size ? t : 0));
        }
        if (out_size > 0) {
            FUZZ_CHECK(block.capacity() >= out_size);
            FUZZ_CHECK(std::memcmp(block.data(), expected->data(), expected->size()) == 0);
        } else {
            FUZZ_CHECK(!block);
            FUZZ_CHECK(heap_bytes_in_use() == 0);
        }
    }
    FUZZ_CHECK(heap_bytes_in_use() == 0);
    fuzz::restore_globals();
    return 0;
}
