// The names of a directory as they match without regard to case: converting
// a container looks up every new output name in one directory, and each
// look must cost the same whatever the directory holds, for directories of
// many thousands of files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/text_mode.h"

namespace varnex {

// The key under which names match: single-byte ASCII letters in lower case,
// the bytes of a double-byte character as they are. Its second byte may look
// like a letter (テ is 0x83 0x65, ウ is 0x83 0x45), and folding it would take
// one name for another.
// Names of the host's own character set (UTF-8 mode) have no double-byte
// characters: every ASCII letter folds.
std::string fold_name(std::string_view name, TextMode text = TextMode::bytes);

// The spellings of a directory's names, found by their key.
class FoldedNameSet {
public:
    explicit FoldedNameSet(TextMode text = TextMode::bytes) : text_(text) {}
    void clear();
    void add(std::string_view spelling);
    void remove(std::string_view spelling);  // one occurrence of exactly this spelling
    // The smallest spelling held whose key is name's, so that the choice does
    // not depend on the order in which the names came.
    std::optional<std::string> find(std::string_view name) const;
    // Whether exactly this spelling is held.
    bool contains(std::string_view spelling) const;

private:
    struct Slot {
        uint32_t hash = 0;    // 0 empty, 1 removed
        uint32_t offset = 0;  // of the spelling in names_: a length byte, then the bytes
    };
    uint32_t hash(std::string_view name) const;
    std::string_view spelling_at(uint32_t offset) const;
    void rehash(size_t slots);

    TextMode text_;
    std::vector<Slot> slots_;
    std::string names_;
    size_t used_ = 0;
    size_t removed_ = 0;
};

}  // namespace varnex
