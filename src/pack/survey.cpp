#include <map>

#include "output/output_file.h"
#include "pack/opened.h"
#include "pack/steps.h"

namespace varnex {
namespace {

// The last comparison of a small output, kept for the next record of the
// same name and bytes (a data file may have many).
struct LastComparison {
    int file = -1;
    Bytes output;
    bool equal = false;
};
constexpr size_t kRememberedOutput = 4096;

}  // namespace

std::optional<std::optional<Diagnostic>> damage_of(const LoadedEntry& e) {
    if (e.failed()) return e.diagnostic;
    if (is_unsafe_output_name(e.name)) return Diagnostic{&msg::unsafe_name, e.name, 0, 0, 0, nullptr};
    return std::nullopt;
}

bool edited(const PackWork& work) {
    for (const Slot& s : work.slots)
        if (s.edited()) return true;
    return false;
}

bool survey_base(PackWork& work) {
    const PackInput& in = work.input;
    std::vector<std::span<const uint8_t>> bytes;
    for (const BaseContainer& c : in.base) bytes.emplace_back(c.bytes);
    const OpenedContainer base(work.heap, in, bytes);
    if (base.refusal()) {
        work.failure = *base.refusal();
        work.failure->reason = "varnex cannot convert the base: " + work.failure->reason;
        return false;
    }
    work.names = base.names();
    work.records = base.records();
    work.palette.assign(base.palette().begin(), base.palette().end());
    work.palette_record = base.palette_record();
    work.palette_walked = base.palette_walked();
    work.slots.resize(static_cast<size_t>(work.records));
    work.holding_file.assign(static_cast<size_t>(work.records), -1);
    for (int32_t i = 0; i < work.records; ++i) {
        Slot& s = work.slots[static_cast<size_t>(i)];
        s.record = i;
        const DirEntry d = base.record(i);
        s.kind = d.kind;
        s.offset = d.offset;
        s.stored_size = d.stored_size;
        s.sgn = base.sgn(i);
    }
    std::map<std::string, int, std::less<>> by_host;
    for (size_t j = 0; j < in.files.size(); ++j) by_host[in.files[j].host] = static_cast<int>(j);
    LastComparison last;
    return walk_entries(base.entries(), nullptr, [&](LoadedEntry& e) {
        Slot& s = work.slots[static_cast<size_t>(e.index)];
        s.in_base = true;
        // A damaged record stays as the base stores it: varnex stops there
        // on the base and on the result alike, and the entries after it
        // are rebuilt as any others. Its name is the stored one, which a
        // file that replaces it is matched by.
        if (std::optional<std::optional<Diagnostic>> damage = damage_of(e)) {
            s.damaged = true;
            s.damage = std::move(*damage);
            s.base_name = base.entries().output_name(e.index, EntryResult::stored);
            return true;
        }
        s.base_name = e.name;
        const auto it = by_host.find(host_name(e.name, in.text));
        if (it == by_host.end()) return true;
        const DirFile& f = in.files[static_cast<size_t>(it->second)];
        if (f.size != e.size || (f.type != ListedType::regular && f.type != ListedType::link_inside)) return true;
        const std::span<const uint8_t> output(e.block.data(), static_cast<size_t>(e.size));
        if (last.file == it->second && std::ranges::equal(last.output, output)) {
            if (last.equal) work.holding_file[static_cast<size_t>(e.index)] = it->second;
            return true;
        }
        const bool equal = in.reader->holds(f, output);
        if (equal) work.holding_file[static_cast<size_t>(e.index)] = it->second;
        if (output.size() <= kRememberedOutput) last = LastComparison{it->second, Bytes(output.begin(), output.end()), equal};
        return true;
    });
}

}  // namespace varnex
