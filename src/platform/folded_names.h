// The names of a directory as they match without regard to case, four bytes
// a name: converting a container looks up every new output name in one
// directory, and the set must stay small for directories of many thousands
// of files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace varnex {

// The key under which names match: single-byte ASCII letters in lower case,
// the bytes of a double-byte character as they are. Its second byte may look
// like a letter (テ is 0x83 0x65, ウ is 0x83 0x45), and folding it would take
// one name for another.
std::string fold_name(std::string_view name);

// A multiset of hashes of folded names. may_contain() has no false
// negatives; a positive answer is confirmed by reading the directory.
class FoldedNameSet {
public:
    void clear();
    void add(std::string_view name);
    void remove(std::string_view name);  // one occurrence, when there is one
    bool may_contain(std::string_view name) const;

private:
    static constexpr uint32_t kEmpty = 0;
    static constexpr uint32_t kRemoved = 1;
    static uint32_t hash(std::string_view name);
    void rehash(size_t slots);

    std::vector<uint32_t> slots_;
    size_t used_ = 0;
    size_t removed_ = 0;
};

}  // namespace varnex
