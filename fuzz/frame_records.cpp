// The frame-record scan on arbitrary bytes, for both record sizes, checked
// against the reference scan and the position it leaves. Input: a byte
// choosing the kind (even: N, odd: E), then the stream.
#include "decoders/probes.h"
#include "harness.h"
#include "support/reference.h"

using namespace varnex;
using varnex::fuzz::Bytes;

FUZZ_QUIET_START()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input{data, size};
    const bool prefixed = (input.byte() & 1) == 0;
    const Bytes stream = input.rest();

    MemorySource in(stream);
    const FrameScan scan = scan_frame_records(in, prefixed ? kKindN : kKindE);
    const int result = scan == FrameScan::list ? 1 : scan == FrameScan::not_list ? 0 : -1;
    size_t position = 0;
    FUZZ_CHECK(result == test::scan_frame_records_reference(stream, prefixed, &position));
    FUZZ_CHECK(in.tell() == static_cast<int64_t>(position));
    return 0;
}
