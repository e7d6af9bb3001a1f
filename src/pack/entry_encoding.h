// A file of the directory turned back into the stored bytes of a container
// entry: a type F stream, or a KT2 sprite set's frame-record list and plane
// stream. Each says in words why a file cannot be one that the loaders give
// back unchanged, where that shows before any conversion.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace varnex {

struct EntryBytes {
    std::vector<uint8_t> stored;
    uint8_t kind = 0;      // a sprite set's kind byte, from its header
    std::string refusal;   // empty when stored holds the entry
};

// The smallest type F stream of data. Refused unless the loader would expand
// it: the expansion must be larger than the stream, or an SG image of more
// than 36 bytes. The stream is worked out on at most `threads` threads.
EntryBytes type_f_entry(std::span<const uint8_t> data, unsigned threads);

// The entry that the sprite-set build turns into kt2 again: its records with
// each palette position replaced by the number of the first palette of the
// palette block (8194 bytes) equal to the set's palette there, then the
// smallest plane stream of its plane data. Refused when the file is no KT2
// layout, a palette is not in the block, or the entry would not be smaller
// than the set (the build would be declined).
EntryBytes sprite_set_entry(std::span<const uint8_t> kt2, const uint8_t* palette_block);

}  // namespace varnex
