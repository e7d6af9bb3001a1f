/*
 * Converts the rebuilt containers again in memory and holds each selected record to what it must
 * give: the directory file that stands for it, or else the base's own conversion. A damaged record
 * without a file is held to its stored bytes and its old failure instead. A mismatch becomes a
 * refusal on the work, and the walk goes on to the next record. A last pass over the slots uses
 * the marks set by the walk to find records the conversion did not reach.
 */
#include <algorithm>
#include <cstring>

#include "output/output_file.h"
#include "pack/opened.h"
#include "pack/steps.h"

namespace varnex {
namespace {

bool ends_with(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

std::string bytes_text(int64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

// What a record of the result must give back: its file, or what the base
// gave for it.
struct Expected {
    std::string host;  // the file's name on the host
    Bytes bytes;
};

// The refusal for a result record whose conversion is not what it must be.
void compare(PackWork& work, Slot& s, const Subject& subject, const std::string& got_name,
             std::span<const uint8_t> got, const Expected& want, bool palette_edited) {
    const TextMode text = work.input.text;
    const std::string got_host = host_name(got_name, text);
    // Names are held before bytes, because edited bytes can change the name a record converts
    // under. Both sides are in host form here; the bytes are looked at only when the names agree.
    if (got_host != want.host) {
        const std::string as = got_name;
        std::string why;
        // The suffix gained is tested before the suffix lost. With A.SGD wanted and A.KT2 given,
        // the second case answers, telling what the bytes now look like, and the "no longer an SG
        // image" case is not reached.
        if (ends_with(got_host, ".SGD") && !ends_with(want.host, ".SGD"))
            why = "its bytes now begin like an SG image, so varnex would name it ";
        else if (ends_with(got_host, ".KT2") && !ends_with(want.host, ".KT2"))
            why = "its bytes now begin like a frame-record list, so varnex would build the sprite set ";
        else if (ends_with(want.host, ".SGD"))
            why = "it is no longer an SG image, so varnex would name it ";
        else if (ends_with(want.host, ".KT2"))
            why = "varnex would build no sprite set from its record and would name it ";
        else
            why = "varnex would name it ";
        return work.refuse(&s, subject, why + "%s", {data_name(as)});
    }
    if (std::ranges::equal(got, want.bytes)) return;
    // The slot itself has no edit, so the difference is put down to the changed palette block.
    // Without this case the message would give only a byte position in a file nobody touched.
    if (palette_edited && !s.edited() && ends_with(want.host, ".KT2"))
        return work.refuse(&s, subject, "the edited palette block changes this sprite set, whose file was not edited");
    // Finds the first byte that differs. When one side is the start of the other, this is the
    // shorter length: 3 bytes given against 5 wanted, with the first 3 equal, gives 3.
    size_t at = 0;
    while (at < got.size() && at < want.bytes.size() && got[at] == want.bytes[at]) ++at;
    work.refuse(&s, subject,
                "varnex would give back " + bytes_text(static_cast<int64_t>(got.size())) + " that differ from the " +
                    (s.file >= 0 ? "file's " : "base's ") +
                    bytes_text(static_cast<int64_t>(want.bytes.size())) + " from byte " + std::to_string(at) + " on");
}

// Two nulls are equal and one null differs from any text, so strcmp is not reached with a null.
bool same_text(const char* a, const char* b) { return a == b || (a != nullptr && b != nullptr && std::strcmp(a, b) == 0); }

bool same_damage(const std::optional<Diagnostic>& a, const std::optional<Diagnostic>& b) {
    // Two failures without a diagnostic count as the same; one with and one without do not.
    if (!a || !b) return !a && !b;
    return a->message == b->message && a->subject == b->subject && a->error_number == b->error_number &&
           a->size == b->size && a->data_from == b->data_from && same_text(a->detail, b->detail);
}

// The bytes of a container that a record's place covers, as far as the
// container reaches.
std::span<const uint8_t> stored_part(std::span<const uint8_t> container, int32_t offset, int32_t size) {
    // Worked in 64 bits, so that offset plus size cannot overflow. In a container of 100 bytes, a
    // record at 90 of size 20 gives bytes 90 to 100, and one at 120 gives an empty span. A
    // negative size counts as 0.
    const int64_t length = static_cast<int64_t>(container.size());
    const int64_t from = std::clamp<int64_t>(offset, 0, length);
    const int64_t to = std::clamp<int64_t>(int64_t{offset} + std::max<int32_t>(size, 0), from, length);
    return container.subspan(static_cast<size_t>(from), static_cast<size_t>(to - from));
}

// A damaged record that no file stands for is the base's: the same record,
// the same stored bytes, and the same failure (or refused name) when the
// result is converted, so that varnex stops there as it stops on the base.
void hold_damaged(PackWork& work, const OpenedContainer& result, Slot& s, const LoadedEntry& e) {
    const Subject subject = record_subject(s.record);
    // The place in the base list of the container that holds the records' stored bytes, which
    // depends on the mode.
    const size_t data = work.input.mode == PackMode::data ? 0 : 1;
    const DirEntry now = result.record(s.record);
    const std::span<const uint8_t> before = stored_part(work.input.base[data].bytes, s.offset, s.stored_size);
    const std::span<const uint8_t> after = stored_part(work.result_bytes(data), s.offset, s.stored_size);
    // Both the record's fields and the bytes they cover must stand. Equal bytes alone would not
    // do, as the record could now point elsewhere.
    if (now.offset != s.offset || now.stored_size != s.stored_size || now.kind != s.kind ||
        !std::ranges::equal(before, after)) {
        // Tells which reason to give. Take a base of 100 bytes and a record at 90 of size 20: the
        // base yields 10 bytes for it, but a result grown to 105 yields 15, so the spans differ
        // although no old byte changed.
        const bool past_end = int64_t{s.offset} + s.stored_size > static_cast<int64_t>(work.input.base[data].bytes.size());
        return work.refuse(&s, subject,
                           past_end ? "pack keeps this damaged entry as the base stores it, but its record reaches "
                                      "past the base's end, and the rebuilt container would grow into it: only "
                                      "edits that fit in their entries' places can be packed"
                                    : "pack keeps this damaged entry as the base stores it, but the rebuilt "
                                      "container would change its stored bytes");
    }
    // The outer optional is empty when the entry converts; the inner one is empty when it fails
    // without a diagnostic. Only the first is refused here, the second goes on to the comparison.
    const std::optional<std::optional<Diagnostic>> damage = damage_of(e);
    if (!damage)
        return work.refuse(&s, subject,
                           "varnex would convert this damaged entry of the base, which pack keeps as stored");
    if (!same_damage(*damage, s.damage))
        work.refuse(&s, subject, "varnex would fail otherwise on this damaged entry, which pack keeps as stored", {},
                    *damage);
}

}  // namespace

void prove(PackWork& work) {
    if (!edited(work)) return;
    const PackInput& in = work.input;
    std::vector<std::span<const uint8_t>> bytes;
    for (size_t k = 0; k < in.base.size(); ++k) bytes.push_back(work.result_bytes(k));
    OpenedContainer result(work.heap, in, bytes);
    // A result that cannot be opened has no records to walk, so this one refusal ends the proof.
    if (result.refusal()) {
        Finding f = *result.refusal();
        f.reason = "varnex cannot convert the rebuilt containers: " + f.reason;
        work.refusals.push_back(std::move(f));
        return;
    }
    // In data mode the index must hold exactly one record for each slot, since records and slots
    // are paired by number below.
    if (in.mode == PackMode::data && result.records() != static_cast<int32_t>(work.slots.size())) {
        work.refuse(nullptr, Subject{in.base[1].word, SubjectForm::path},
                    "the rebuilt index holds " + std::to_string(result.records()) + " records, not " +
                        std::to_string(work.slots.size()));
        return;
    }
    // The record number is tested before it is used as an index, as it can be negative.
    const bool palette_edited = work.palette_walked && work.palette_record >= 0 &&
                                work.slots[static_cast<size_t>(work.palette_record)].state == SlotState::changed;
    BaseRecords base(in, work);
    std::vector<bool> seen(work.slots.size(), false);
    const EntrySource& entries = result.entries();
    for (int32_t i = 0; i < entries.records(); ++i) {
        if (!entries.selected(i)) continue;
        LoadedEntry e = load_entry(entries, i);
        // A record number beyond the slots gives null, which the next test refuses instead of
        // reading past the end.
        Slot* s = static_cast<size_t>(i) < work.slots.size() ? &work.slots[static_cast<size_t>(i)] : nullptr;
        if (s == nullptr || (!s->in_base && s->state != SlotState::added && s->state != SlotState::refused)) {
            work.refuse(nullptr, record_subject(i),
                        "varnex would convert a record that no file stands for");
            continue;
        }
        // Marked before the checks below, so that a record refused by one of them is not reported
        // again by the last pass.
        seen[static_cast<size_t>(i)] = true;
        if (s->state == SlotState::refused) continue;
        const bool own_file = s->file >= 0;
        // A damaged record that a file replaces is not held here: it goes on and must give back
        // that file like any other.
        if (s->damaged && !own_file) {
            hold_damaged(work, result, *s, e);
            continue;
        }
        const Subject subject = own_file ? in.files[static_cast<size_t>(s->file)].subject()
                                         : Subject{s->base_name, SubjectForm::data_name};
        if (e.result == EntryResult::failed) {
            work.refuse(s, subject, "varnex cannot convert it", {}, std::move(e.diagnostic));
            continue;
        }
        if (is_unsafe_output_name(e.name)) {
            work.refuse(s, subject, "varnex would refuse to write it under its name", {},
                        Diagnostic{&msg::unsafe_name, e.name, 0, 0, 0, nullptr});
            continue;
        }
        Expected want;
        if (own_file) {
            const DirFile& f = in.files[static_cast<size_t>(s->file)];
            std::string why;
            // The file is read in full, and a read that fails refuses the entry, since nothing is
            // left to hold it against.
            std::optional<Bytes> read = in.reader->read(f, why);
            if (!read) {
                work.refuse(s, subject, why);
                continue;
            }
            want = Expected{f.host, std::move(*read)};
        } else {
            // The base's conversion is made under the same heap as the
            // result's: the result's block leaves the heap first.
            const Bytes got(e.block.data(), e.block.data() + e.size);
            // The copy in got must be made before this, as compare still needs the bytes once the
            // block is gone.
            e.block.reset();
            std::string name;
            std::optional<Diagnostic> why;
            std::optional<Bytes> base_output = base.output(i, name, why);
            if (!base_output) {
                work.refuse(s, subject, "varnex no longer converts the base's record as it did", {}, why);
                continue;
            }
            want = Expected{host_name(name, in.text), std::move(*base_output)};
            compare(work, *s, subject, e.name, got, want, palette_edited);
            continue;
        }
        // No base conversion is needed on this path, so the block stays alive and is compared
        // without a copy.
        compare(work, *s, subject, e.name, std::span<const uint8_t>(e.block.data(), static_cast<size_t>(e.size)), want,
                palette_edited);
    }
    for (const Slot& s : work.slots) {
        const bool expected = s.in_base || s.state == SlotState::added;
        // Refused slots are passed over because their reason is already recorded. The record
        // number is the index into seen, which has one mark for each slot.
        if (expected && s.state != SlotState::refused && !seen[static_cast<size_t>(s.record)]) {
            const Subject subject = s.file >= 0 ? in.files[static_cast<size_t>(s.file)].subject()
                                                : Subject{s.base_name, SubjectForm::data_name};
            work.refusals.push_back(finding(subject, "varnex would not convert its record"));
        }
    }
}

}  // namespace varnex
