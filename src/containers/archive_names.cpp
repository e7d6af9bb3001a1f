/*
 * Derives a pair's settings from the conversion archive's path, and maps a record to its output
 * name and back. pair_names comes first, since its PairNames feeds both the writer and the parser.
 * Those two build the same prefix of group letter and stem, so a change to the name's shape must
 * be made in both.
 */
#include "containers/archive_names.h"

#include <cstdio>

#include "base/path_rule.h"
#include "containers/archive.h"

namespace varnex {
namespace {

constexpr std::string_view kSgdSuffix = ".SGD";
constexpr std::string_view kKt2Suffix = ".KT2";

bool same_text(std::string_view a, std::string_view b, bool any_case) {
    return any_case ? upper_ascii(a) == upper_ascii(b) : a == b;
}

}  // namespace

std::optional<PairNames> pair_names(const std::string& conversion, TextMode text) {
    const PathParts parts = split_path(conversion, text);
    PairNames names;
    names.stem = upper_ascii(parts.base);
    names.shared = names.stem == "GR";
    // Decided on the whole base name, so it must precede the cut below: PELDOR2 cut to PEL would
    // get 2048.
    names.dir_bytes = (names.stem == "GR" || names.stem == "PELDOR2") ? 1024 : 2048;
    if (names.stem.size() > 3) names.stem.resize(3);
    // The group comes from the character after the full stop, so B in ".BGK" gives 1; a shorter
    // extension has none to read.
    if (parts.extension.size() < 2) return std::nullopt;
    names.conversion_group = group_number(parts.extension[1]);
    return names;
}

std::string archive_output_name(const PairNames& names, uint8_t kind, int32_t index, EntryResult result) {
    char number[16];
    // A directory of 2048 bytes has 256 records, so the number is at most 255 and fits the three
    // digits the parser expects.
    std::snprintf(number, sizeof number, "%03d", static_cast<int>(index));
    std::string name(1, group_letter(names.conversion_group));
    name += names.stem;
    name += static_cast<char>(kind);
    name += number;
    if (result == EntryResult::sg_image) name += kSgdSuffix;
    if (result == EntryResult::sprite_set) name += kKt2Suffix;
    return name;
}

std::optional<ArchiveName> parse_archive_output_name(const PairNames& names, std::string_view name, bool any_case) {
    const std::string prefix = group_letter(names.conversion_group) + names.stem;
    // With a 3-character stem the prefix is 4 and stem_end 8, so a name has 8 or 12 bytes; with GR
    // it is 7 or 11. The test below also keeps the substr calls inside the name.
    const size_t stem_end = prefix.size() + 1 + 3;  // the kind byte and the digits
    if (name.size() != stem_end && name.size() != stem_end + 4) return std::nullopt;
    ArchiveName parsed;
    const std::string_view suffix = name.substr(stem_end);
    if (suffix.empty()) {
        parsed.result = EntryResult::stored;
    } else if (same_text(suffix, kSgdSuffix, any_case)) {
        parsed.result = EntryResult::sg_image;
    } else if (same_text(suffix, kKt2Suffix, any_case)) {
        parsed.result = EntryResult::sprite_set;
    } else {
        return std::nullopt;
    }
    if (!same_text(name.substr(0, prefix.size()), prefix, any_case)) return std::nullopt;
    // The kind byte is taken as it stands, whatever its value, and any_case does not fold it.
    parsed.kind = static_cast<uint8_t>(name[prefix.size()]);
    for (const char c : name.substr(prefix.size() + 1, 3)) {
        if (c < '0' || c > '9') return std::nullopt;
        parsed.index = parsed.index * 10 + (c - '0');
    }
    parsed.exact_case = name.substr(0, prefix.size()) == prefix && (suffix.empty() || suffix == kSgdSuffix ||
                                                                     suffix == kKt2Suffix);
    return parsed;
}

}  // namespace varnex
