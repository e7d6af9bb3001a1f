#include <algorithm>
#include <limits>

#include "containers/archive.h"
#include "containers/archive_records.h"
#include "containers/data_file.h"
#include "decoders/probes.h"
#include "decoders/sprite_set.h"
#include "pack/entry_encoding.h"
#include "pack/steps.h"
#include "platform/processors.h"

namespace varnex {
namespace {

constexpr int64_t kMaxDataField = std::numeric_limits<int32_t>::max();

bool ends_with(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

std::string bytes_text(int64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

// The stored bytes of a file for its slot, or a refusal.
void encode(PackWork& work, Slot& s, const Bytes& palette, unsigned threads) {
    const DirFile& f = work.input.files[static_cast<size_t>(s.file)];
    std::string why;
    std::optional<Bytes> bytes = work.input.reader->read(f, why);
    if (!bytes) return work.refuse(&s, f.subject(), why);
    if (bytes->empty())
        return work.refuse(&s, f.subject(),
                           s.in_base ? "the file is empty, and varnex holds no entry of 0 bytes: delete it to keep "
                                       "the base's entry"
                                     : "the file is empty, and varnex holds no entry of 0 bytes: give it its "
                                       "content, or delete it");
    const bool archive = work.input.mode != PackMode::data;
    const bool kt2_named = f.dos && ends_with(*f.dos, ".KT2");
    EntryBytes e;
    std::vector<Subject> names;
    if (archive && s.kind == kKindF) {
        e = type_f_entry(*bytes, threads);
    } else if (archive && kt2_named && kind_holds_frame_list(s.kind, work.names.shared)) {
        e = sprite_set_entry(*bytes, palette.data());
        if (e.refusal.empty() && e.kind != s.kind) {
            e.refusal = "its KT2 header says kind %s where its name says %s";
            names = {data_name(std::string(1, static_cast<char>(e.kind))), data_name(std::string(1, static_cast<char>(s.kind)))};
        }
    } else if (!archive && kt2_named && s.sgn) {
        e = sprite_set_entry(*bytes, palette.data());
        if (e.refusal.empty() && e.kind != kKindN)
            e.refusal = "a data file builds sprite sets of kind N only, and its KT2 header says another";
    } else {
        e.stored = std::move(*bytes);
    }
    if (!e.refusal.empty()) return work.refuse(&s, f.subject(), e.refusal, std::move(names));
    s.stored = std::move(e.stored);
}

struct Range {
    int64_t start;
    int64_t end;
};

bool overlaps(const Range& a, const Range& b) { return a.start < b.end && b.start < a.end; }

// Puts the slot's new bytes where they go: in the place of its base data
// when they reach no other entry's data, else after the end of the file.
bool place(PackWork& work, Slot& s, Bytes& container, std::vector<Range>& ranges, size_t own, int64_t limit) {
    const int64_t size = static_cast<int64_t>(s.stored.size());
    s.in_place = false;
    // A damaged record's place may lie past the end of the file: its new
    // bytes go after the end instead of after a gap.
    if (s.state == SlotState::changed && s.offset >= 0 && s.offset <= static_cast<int64_t>(container.size())) {
        const Range wanted{s.offset, s.offset + size};
        s.in_place = true;
        for (size_t k = 0; k < ranges.size(); ++k)
            if (k != own && overlaps(ranges[k], wanted)) s.in_place = false;
    }
    const int64_t offset = s.in_place ? s.offset : static_cast<int64_t>(container.size());
    if (offset > limit || size > limit || (limit == kMaxDataField && offset + size > limit)) {
        work.refuse(&s, work.input.files[static_cast<size_t>(s.file)].subject(),
                    "its data would lie at offset " + std::to_string(offset) + " with " + bytes_text(size) +
                        (limit == kMaxArchiveField
                             ? ", past the 16 MiB that the archive's 24-bit offsets and sizes address"
                             : ", past what the index's 32-bit offsets address"));
        return false;
    }
    if (static_cast<size_t>(offset + size) > container.size()) container.resize(static_cast<size_t>(offset + size));
    std::copy(s.stored.begin(), s.stored.end(), container.begin() + offset);
    s.offset = static_cast<int32_t>(offset);
    s.stored_size = static_cast<int32_t>(size);
    const Range now{offset, offset + size};
    if (own < ranges.size())
        ranges[own] = now;
    else
        ranges.push_back(now);
    return true;
}

// The palette that the sprite sets of the result find their palettes in:
// a data file's edited palette block is the result's.
Bytes result_palette(PackWork& work) {
    if (work.input.mode != PackMode::data || work.palette_record < 0) return work.palette;
    const Slot& p = work.slots[static_cast<size_t>(work.palette_record)];
    if (p.state != SlotState::changed) return work.palette;
    std::string why;
    std::optional<Bytes> bytes = work.input.reader->read(work.input.files[static_cast<size_t>(p.file)], why);
    return bytes && bytes->size() == static_cast<size_t>(kPaletteBlockSize) ? *bytes : work.palette;
}

}  // namespace

void lay_out(PackWork& work) {
    const Bytes palette = result_palette(work);
    const unsigned threads = usable_processors();
    for (Slot& s : work.slots)
        if (s.edited()) encode(work, s, palette, threads);
    if (!edited(work)) return;

    const PackInput& in = work.input;
    work.result.resize(in.base.size());
    for (size_t k = 0; k < in.base.size(); ++k)
        if (in.base[k].written) work.result[k] = in.base[k].bytes;
    const bool archive = in.mode != PackMode::data;
    // Archives: the walked records' data lies in the conversion archive; in
    // a shared directory only the conversion group's. Data files: every
    // record's.
    Bytes& data = work.result[archive ? 1 : 0];
    std::vector<Range> ranges;
    for (const Slot& s : work.slots) {
        const bool holds = archive ? s.kind != 0 && (!work.names.shared || s.in_base) : s.in_base;
        ranges.push_back(holds && s.state != SlotState::added
                             ? Range{s.offset, int64_t{s.offset} + std::max<int32_t>(s.stored_size, 0)}
                             : Range{0, 0});
    }
    if (in.mode == PackMode::pair) ranges.push_back(Range{0, work.names.dir_bytes});
    const size_t base_records = static_cast<size_t>(work.records);
    if (!archive && base_records < work.slots.size()) {
        // New records go after the last whole one; a remainder the table
        // had is no record and gives way to them.
        work.result[1].resize(base_records * kIdxEntrySize);
    }
    for (Slot& s : work.slots) {
        if (!s.edited()) continue;
        const size_t own = static_cast<size_t>(s.record);
        if (!place(work, s, data, ranges, own, archive ? kMaxArchiveField : kMaxDataField)) continue;
        if (archive) {
            // After a growth of the conversion archive the directory may
            // have moved with it.
            uint8_t* directory = work.result[in.mode == PackMode::shared ? 0 : 1].data();
            const uint8_t group = s.in_base ? dir_entry_at(directory, s.record).group : work.names.conversion_group;
            put_dir_entry(directory, s.record, DirEntry{group, s.offset, s.kind, s.stored_size});
        } else if (s.in_base) {
            put_index_place(work.result[1].data() + own * kIdxEntrySize, s.offset, s.stored_size);
        } else {
            uint8_t record[kIdxEntrySize];
            put_index_entry(record, s.index_name, s.offset, s.stored_size);
            work.result[1].insert(work.result[1].end(), record, record + kIdxEntrySize);
        }
    }
    // A refused new record takes no record: the ones after it move up.
    if (!archive) {
        std::erase_if(work.slots, [&](const Slot& s) { return !s.in_base && s.state == SlotState::refused; });
        for (size_t k = base_records; k < work.slots.size(); ++k) work.slots[k].record = static_cast<int32_t>(k);
    }
}

}  // namespace varnex
