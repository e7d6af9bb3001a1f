// The sprite-set builder on arbitrary bytes, with and without a palette
// block, checked against the reference builder. Input: the kind byte ("N"
// gives 6-byte records), a flags byte (bit 0: palette block present),
// stored_size (3 bytes, big-endian), then the stream.
#include "base/heap.h"
#include "decoders/sprite_set.h"
#include "harness.h"
#include "support/reference.h"

using namespace varnex;
using varnex::fuzz::Bytes;

FUZZ_QUIET_START()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input{data, size};
    const uint8_t kind = input.byte();
    const bool with_palette = (input.byte() & 1) != 0;
    const auto stored_size = static_cast<int32_t>(input.be(3));
    const Bytes stream = input.rest();

    Heap heap(fuzz::kSmallBudget);
    const uint8_t* palette = with_palette ? fuzz::test_palette() : nullptr;
    const size_t capacity = fuzz::kSmallBudget - 30000;
    {
        MemorySource in(stream);
        const Decoded got = build_sprite_set(heap, in, kind, stored_size, palette);

        const std::optional<Bytes> expected = test::build_sprite_set_reference(stream, kind, palette, capacity);
        // A set is handed out only when it is larger than the stored entry.
        const bool larger = expected && static_cast<int32_t>(expected->size()) > stored_size;
        fuzz::check_decoded(heap, got, expected, larger);
    }
    FUZZ_CHECK(heap.in_use == 0);
    return 0;
}
