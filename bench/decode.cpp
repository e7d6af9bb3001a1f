// The decode loops alone, in MB/s of output: the program's type F expander
// against the byte-at-a-time baseline (the reference expander of the tests
// and fuzz targets), and the plane-stream expansion of the sprite-set
// builder.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>

#include "base/byte_source.h"
#include "base/heap.h"
#include "bench_data.h"
#include "decoders/sprite_set.h"
#include "decoders/type_f.h"
#include "platform/file_source.h"
#include "platform/huge_pages.h"
#include "support/reference.h"

using namespace varnex;
using varnex::test::operator+;

namespace {

// 24 MiB, which fits the int32_t that the decoded sizes are compared in.
constexpr size_t kExpanded = 24u << 20;

// Built on the first call and kept. The benchmarks fetch it before their loops, so the slow greedy
// encoding stays out of the timings.
const test::Bytes& type_f_stream() {
    static const test::Bytes stream = test::greedy_type_f(bench::mixed_content(kExpanded));
    return stream;
}

const test::Bytes& plane_entry() {
    static const test::Bytes entry =
        test::sprite_entry('E', bench::sample_frames(), bench::plane_content(kExpanded));
    return entry;
}

// The cast only satisfies fmemopen's signature, as mode "rb" does not write. The stream reads the
// caller's bytes in place, so they must outlive it.
FILE* open_bytes(const test::Bytes& bytes) {
    return fmemopen(const_cast<uint8_t*>(bytes.data()), bytes.size(), "rb");
}

void type_f_expander(benchmark::State& state) {
    const test::Bytes& stream = type_f_stream();
    // One heap serves all iterations, so its construction is not timed.
    Heap heap(kHeapBudget, advise_huge_pages);
    for (auto _ : state) {
        // Reading uses up a stream, so each iteration opens a new one, and that cost is part of
        // the time.
        FileSource f(open_bytes(stream), true);
        const Decoded out = expand_type_f(heap, f, 1);
        benchmark::DoNotOptimize(out.block.data());
        if (out.size != static_cast<int32_t>(kExpanded)) state.SkipWithError("expansion failed");
    }
    // Counts expanded bytes, not stream bytes, so the rate is that of the output.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kExpanded));
}

void type_f_byte_at_a_time(benchmark::State& state) {
    const test::Bytes& stream = type_f_stream();
    for (auto _ : state) {
        // Takes the bytes straight from memory, without the FILE layer that the program's expander
        // reads through.
        const std::optional<test::Bytes> out = test::expand_type_f_reference(stream, kExpanded + 1);
        benchmark::DoNotOptimize(out);
        if (!out || out->size() != kExpanded) state.SkipWithError("expansion failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kExpanded));
}

void plane_stream(benchmark::State& state) {
    const test::Bytes& entry = plane_entry();
    const test::Bytes palette = test::palette_block();
    Heap heap(kHeapBudget, advise_huge_pages);
    for (auto _ : state) {
        FileSource f(open_bytes(entry), true);
        const Decoded out = build_sprite_set(heap, f, 'E', 1, palette.data());
        benchmark::DoNotOptimize(out.block.data());
        // The built set must be larger than its plane bytes alone, so a size up to kExpanded means
        // failure.
        if (out.size <= static_cast<int32_t>(kExpanded)) state.SkipWithError("build failed");
    }
    // The rate counts the plane bytes only, not the rest of the set.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kExpanded));
}

BENCHMARK(type_f_expander)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(type_f_byte_at_a_time)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(plane_stream)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
