/*
 * Turns a whole file into the bytes that a container entry stores, or into a refusal text. Either
 * function returns at the first check that fails, so a refusal comes with no stored bytes. The
 * type F path encodes first and compares sizes afterwards. The sprite-set path checks the header,
 * finds each palette's number in the palette block, writes those numbers into a copy of the frame
 * records and appends the encoded planes.
 */
#include "pack/entry_encoding.h"

#include <cstring>

#include "decoders/probes.h"
#include "decoders/sprite_set.h"
#include "encoders/plane_encoder.h"
#include "encoders/type_f_encoder.h"

namespace varnex {
namespace {

EntryBytes refused(std::string why) {
    EntryBytes e;
    e.refusal = std::move(why);
    return e;
}

uint32_t le16(const uint8_t* p) { return uint32_t{p[0]} | (uint32_t{p[1]} << 8); }

std::string bytes_text(size_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

}  // namespace

EntryBytes type_f_entry(std::span<const uint8_t> data, unsigned threads) {
    if (data.size() >= kMaxTypeFInput) return refused("the file is too large for a type F stream");
    EntryBytes e;
    e.stored = encode_type_f(data, threads);
    // The probe is given no length, so the size test has to stand before it. An image it accepts
    // is kept even when the stream is no smaller than the data.
    const bool sg = data.size() > static_cast<size_t>(kSgProbeMinimum) && is_sgd_image(data.data());
    if (data.size() <= e.stored.size() && !sg)
        return refused("its smallest type F stream (" + bytes_text(e.stored.size()) +
                       ") is not smaller than the file (" + bytes_text(data.size()) +
                       "), so varnex would store the stream rather than expand it");
    return e;
}

EntryBytes sprite_set_entry(std::span<const uint8_t> kt2, const uint8_t* palette_block) {
    if (kt2.size() < 8 || std::memcmp(kt2.data(), "KT2", 3) != 0) return refused("it is no KT2 sprite set");
    const uint8_t kind = kt2[3];
    const size_t records = le16(kt2.data() + 4);
    const size_t palettes = le16(kt2.data() + 6);
    const size_t record_size = kind == kKindN ? 6 : 4;
    // With 32-byte palettes, a kind N set of 2 palettes and 3 records has a header of 8 + 64 + 18
    // = 90 bytes.
    const size_t header = 8 + kPaletteSize * palettes + record_size * records;
    if (records == 0) return refused("its KT2 header counts no frame records");
    if (header > kt2.size())
        return refused("its KT2 header counts " + std::to_string(records) + " frame records and " +
                       std::to_string(palettes) + " palettes, more than the file holds");
    // The header is known to fit by now, so the subtraction cannot wrap.
    if ((kt2.size() - header) % 4 != 0) return refused("its plane data is not a whole number of 4-byte units");
    if (palette_block == nullptr) return refused("there is no palette block to find its palettes in");

    std::vector<uint8_t> numbers(palettes);
    for (size_t k = 0; k < palettes; ++k) {
        const uint8_t* wanted = kt2.data() + 8 + kPaletteSize * k;
        int found = -1;
        // Palettes begin 2 bytes into the block, and all 256 may be read. A match is below 256, so
        // its number fits a byte.
        for (int n = 0; n < 256 && found < 0; ++n)
            if (std::memcmp(palette_block + 2 + kPaletteSize * n, wanted, kPaletteSize) == 0) found = n;
        if (found < 0)
            return refused("its palette " + std::to_string(k) + " matches no palette of the palette block");
        numbers[k] = static_cast<uint8_t>(found);
    }

    EntryBytes e;
    e.kind = kind;
    const uint8_t* list = kt2.data() + 8 + kPaletteSize * palettes;
    e.stored.assign(list, list + record_size * records);
    for (size_t r = 0; r < records; ++r) {
        // The palette position is the record's last byte: offset 5 in kind N, 3 otherwise. It is
        // checked before it indexes numbers; with numbers {7, 3}, position 1 becomes 3.
        uint8_t& number = e.stored[r * record_size + record_size - 1];
        if (number >= palettes)
            return refused("its frame record " + std::to_string(r) + " names palette " + std::to_string(number) +
                           " of " + std::to_string(palettes));
        number = numbers[number];
    }
    // The build writes the same header part in front of the planes, so
    // references may reach back into the file's own.
    const std::vector<uint8_t> stream = encode_planes(kt2.first(header), kt2.subspan(header));
    e.stored.insert(e.stored.end(), stream.begin(), stream.end());
    if (e.stored.size() >= kt2.size())
        return refused("its frame records and smallest plane stream (" + bytes_text(e.stored.size()) +
                       ") are not smaller than the KT2 (" + bytes_text(kt2.size()) +
                       "), so varnex would decline the build");
    return e;
}

}  // namespace varnex
