// What a decoder's output block tells the heap's advice: the part of it that
// the output is expected to fill. The block is taken for the largest output
// the heap allows and filled from its first byte on, often only in part. A
// huge page is faulted in whole at its first byte, so advice for the whole
// block would leave the page that the output ends in resident up to its end,
// up to 2 MiB that the run never writes. The part told of grows with the
// output: what the input still to come would add at the ratio of output to
// input so far, less a margin for a rest that expands less. Where the input
// turns out longer than stated, all of the block.
#pragma once
#include <cstdint>

#include "base/heap.h"

namespace varnex {

class OutputPages {
public:
    // input_size: the bytes of input the whole output comes from.
    OutputPages(const Heap& heap, uint8_t* block, int32_t capacity, int64_t input_size)
        : heap_(heap), block_(block), capacity_(capacity), input_size_(input_size) {}

    // written bytes of output so far, from taken bytes of input. Called
    // before each further piece of output.
    void reach(int32_t written, int64_t taken) {
        if (written >= next_look_) look(written, taken);
    }

private:
    // The output before the first look, and between looks: the ratio of a
    // few pieces is no guide, and a look costs a division.
    static constexpr int32_t kLookEvery = int32_t{256} << 10;
    // The least growth worth a call.
    static constexpr int64_t kAdviceStep = int64_t{512} << 10;
    // The margin below the expected end: an eighth of the expected rest and
    // this much, so that an output that ends sooner still fills what was
    // told of.
    static constexpr int64_t kMargin = int64_t{64} << 10;

    void look(int32_t written, int64_t taken) {
        next_look_ = written <= capacity_ - kLookEvery ? written + kLookEvery : capacity_;
        if (taken <= 0) return;
        const int64_t rest_in = input_size_ - taken;
        const int64_t rest_out = rest_in * written / taken;
        int64_t end = written + rest_out - rest_out / 8 - kMargin;
        // Input that goes on past its stated size leaves the rest unknown:
        // the whole block is told of, as any block written whole is.
        if (rest_in < 0 || end > capacity_) end = capacity_;
        if (end < advised_ + kAdviceStep) return;
        heap_advise(heap_, block_, static_cast<size_t>(end));
        advised_ = end;
    }

    const Heap& heap_;
    uint8_t* block_;
    int32_t capacity_;
    int64_t input_size_;
    int32_t next_look_ = kLookEvery;
    int64_t advised_ = 0;
};

}  // namespace varnex
