// A block of heap bytes with one owner. Moving hands the bytes on; the last
// owner releases them, on every way out, to the heap they came from.
#pragma once
#include <cstdint>
#include <utility>

#include "base/heap.h"

namespace varnex {

class Block {
public:
    Block() = default;
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    Block(Block&& other) noexcept
        : heap_(std::exchange(other.heap_, nullptr)),
          data_(std::exchange(other.data_, nullptr)),
          capacity_(std::exchange(other.capacity_, 0)) {}
    Block& operator=(Block&& other) noexcept {
        if (this != &other) {
            reset();
            heap_ = std::exchange(other.heap_, nullptr);
            data_ = std::exchange(other.data_, nullptr);
            capacity_ = std::exchange(other.capacity_, 0);
        }
        return *this;
    }
    ~Block() { reset(); }

    // An empty block when the heap refuses size bytes (0 or less included).
    // advised: as heap_alloc takes it.
    static Block allocate(Heap& heap, int32_t size, bool advised = true) {
        Block b;
        b.data_ = static_cast<uint8_t*>(heap_alloc(heap, size, advised));
        if (b.data_ != nullptr) {
            b.heap_ = &heap;
            b.capacity_ = size;
        }
        return b;
    }

    uint8_t* data() const { return data_; }
    int32_t capacity() const { return capacity_; }
    explicit operator bool() const { return data_ != nullptr; }

    void reset() {
        if (data_ != nullptr) heap_free(*heap_, data_);
        heap_ = nullptr;
        data_ = nullptr;
        capacity_ = 0;
    }

    // Keeps the first size bytes (1 or more, at most the capacity).
    void shrink(int32_t size) {
        if (data_ == nullptr || size <= 0 || size >= capacity_) return;
        data_ = static_cast<uint8_t*>(heap_shrink(*heap_, data_, size));
        capacity_ = size;
    }

private:
    Heap* heap_ = nullptr;  // set exactly when data_ is
    uint8_t* data_ = nullptr;
    int32_t capacity_ = 0;
};

}  // namespace varnex
