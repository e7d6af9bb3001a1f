// Containers held in memory under the DOS path texts the drivers form, so
// that a container can be converted by the same loaders as a file on disk
// before any of it is written.
#pragma once
#include <cstdint>
#include <map>
#include <span>
#include <string>

#include "base/byte_source.h"

namespace varnex {

class MemoryFiles final : public InputFiles {
public:
    // The bytes must stay in place while a source opened on them is read.
    void add(const std::string& dos_path, std::span<const uint8_t> bytes) { files_[dos_path] = bytes; }

    std::unique_ptr<ByteSource> open(std::string_view dos_path) const override;
    int64_t size_of(std::string_view dos_path) const override;

private:
    // Exact texts: the drivers name each file by the text they were given
    // or formed from it, so no second spelling needs matching.
    std::map<std::string, std::span<const uint8_t>, std::less<>> files_;
};

}  // namespace varnex
