// The names of an archive pair's entries: what the conversion archive's name
// decides, the output name of each record, and that name read back into
// its record.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "containers/entry_result.h"

namespace varnex {

// What the conversion archive's name decides.
struct PairNames {
    std::string stem;  // its upper-cased base name cut to 3 characters
    int32_t dir_bytes = 2048;
    bool shared = false;  // base name GR: the control archive's directory serves both
    uint8_t conversion_group = 0;
};

// The names of a pair; none when the conversion archive's extension has
// fewer than 2 characters.
std::optional<PairNames> pair_names(const std::string& conversion, TextMode text = TextMode::bytes);

// The output name of record index of an archive named by names, for what its
// load gave: "%c%s%c%03d" (group letter, stem, kind byte, number), then
// ".SGD" or ".KT2".
std::string archive_output_name(const PairNames& names, uint8_t kind, int32_t index, EntryResult result);

// An output name read back: the record it names, its kind byte and what its
// suffix says the load gave.
struct ArchiveName {
    uint8_t kind = 0;
    int32_t index = 0;
    EntryResult result = EntryResult::stored;
    bool exact_case = true;  // false: it matched only with its letters folded
};

// The record that name is the output name of, the inverse of
// archive_output_name (any 3-digit number, whether or not the directory
// has that record); none when name has not its shape. any_case: the group
// letter, the stem and the suffix also match in another case of their
// ASCII letters, as a name typed by hand may have them.
std::optional<ArchiveName> parse_archive_output_name(const PairNames& names, std::string_view name,
                                                     bool any_case = false);

}  // namespace varnex
