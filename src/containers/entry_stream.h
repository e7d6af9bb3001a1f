// What the two entry loaders share: their stream, positioned at the entry,
// and the stored-data fallback with its SG test.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/block.h"

namespace varnex {

// An entry's stream, closed on every way out of the loader.
class EntryStream {
public:
    EntryStream() = default;
    EntryStream(const EntryStream&) = delete;
    EntryStream& operator=(const EntryStream&) = delete;
    ~EntryStream() {
        if (file_ != nullptr) std::fclose(file_);
    }

    // Opens the container; "ファイルのオープンに失敗しました(%s)" on failure.
    bool open(const std::string& path);
    // Positions at offset from the start; "ファイルの位置付けに失敗しました" on failure.
    bool seek(int32_t offset);
    FILE* get() const { return file_; }

private:
    FILE* file_ = nullptr;
};

// Reads stored_size bytes as stored data and classifies them: 1 when the SG
// test is asked for and they are more than 36 bytes of an SG image, else 0;
// -1 when read_block fails.
int read_stored(FILE* stream, int32_t stored_size, Block& block, int32_t& size, bool sg_test = true);

}  // namespace varnex
