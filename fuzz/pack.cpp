// pack's steps on arbitrary bases and directories, all in memory: the base
// is converted as varnex converts it, its files edited at random, and
// packed. pack never crashes and holds no heap afterwards; an unedited
// directory of a base that varnex opens is always accepted (a damaged entry
// is kept as stored); every refusal gives its reason; and what it accepts
// converts back, as varnex would convert it, to exactly the edited
// directory, each damaged entry left failing as it failed in the base.
//
// Input: a flags byte, the first file (3-byte big-endian length, then the
// control archive / index table), the second (the same; conversion archive /
// data file), then edits of 3 bytes each: an operation, a file number and a
// value. Flags: bit 0 data file, bits 1-2 the conversion archive's name
// (STAGE.BGK, GR.BGK, PELDOR2.AGK, ST.AGK).
#include <map>
#include <tuple>
#include <string>
#include <vector>

#include "base/heap.h"
#include "base/path_rule.h"
#include "drivers/archive_pair.h"
#include "drivers/data_file_run.h"
#include "harness.h"
#include "output/output_file.h"
#include "pack/memory_files.h"
#include "pack/pack.h"

using namespace varnex;
using varnex::fuzz::Bytes;

namespace {

// The files varnex writes into an empty directory, by name; each name
// replaces an earlier one of the same letters in another case.
using Tree = std::map<std::string, std::pair<std::string, Bytes>>;

// Why a record is damaged: the message, its subject and its detail.
using Damage = std::map<int32_t, std::tuple<const Message*, std::string, std::string>>;

// What varnex makes of the containers, walked past any damaged entry as
// unpack walks them: the files of the sound entries and the damaged
// records with their reasons. false when varnex opens none of it.
bool convert(Heap& heap, const PackInput& in, const std::vector<std::span<const uint8_t>>& bytes, Tree& tree,
             Damage& damage) {
    MemoryFiles files;
    for (size_t k = 0; k < in.base.size(); ++k) files.add(in.base[k].word, bytes[k]);
    const Reading io{files, heap};
    const auto write = [&](LoadedEntry& e) {
        if (e.result == EntryResult::failed || is_unsafe_output_name(e.name)) {
            const Diagnostic d = e.diagnostic.value_or(Diagnostic{});
            damage[e.index] = {d.message, d.subject, d.detail != nullptr ? d.detail : ""};
            return true;
        }
        tree[upper_ascii(e.name)] = {e.name, Bytes(e.block.data(), e.block.data() + e.size)};
        return true;
    };
    if (in.mode == PackMode::data) {
        const DataFile data = open_data_file(io, TextMode::bytes, in.base[0].word);
        return data.stage == DataStage::ready && walk_entries(data_file_entries(io, data), nullptr, write);
    }
    const ArchivePair pair =
        open_archive_pair(io, TextMode::bytes, in.base[0].word, in.base[1].word, in.control_group, false);
    return pair.stage == PairStage::ready && walk_entries(conversion_entries(io, pair), nullptr, write);
}

class MemoryReader final : public DirReader {
public:
    explicit MemoryReader(const Tree& tree) : tree_(tree) {}
    std::optional<varnex::Bytes> read(const DirFile& file, std::string&) const override {
        return tree_.at(upper_ascii(file.host)).second;
    }
    bool holds(const DirFile& file, std::span<const uint8_t> bytes) const override {
        return std::ranges::equal(tree_.at(upper_ascii(file.host)).second, bytes);
    }

private:
    const Tree& tree_;
};

// Names a new file may take: empty slots of each archive, another group, a
// record past the directory, new data-file records, a name varnex refuses.
const char* const kNewNames[] = {"BSTAQ005", "BGRQ007",  "APELF003", "BSTAE200.KT2", "NEW.TXT",
                                 "NEW.KT2",  "BSTAQ999", "BSTA\\005", "bstaq001",     "A:B.TXT"};

void apply_edits(fuzz::Input& input, Tree& tree) {
    while (input.size >= 3) {
        const uint8_t op = input.byte();
        const uint8_t which = input.byte();
        const uint8_t value = input.byte();
        if (op % 4 == 3 || tree.empty()) {
            const std::string name = kNewNames[which % std::size(kNewNames)];
            tree[upper_ascii(name)] = {name, input.take(value % 64)};
            continue;
        }
        auto it = tree.begin();
        std::advance(it, which % tree.size());
        Bytes& b = it->second.second;
        if (op % 4 == 0 && !b.empty()) b[(size_t{value} * 131) % b.size()] ^= static_cast<uint8_t>(op | 1);
        if (op % 4 == 1) b.resize(b.size() / 2);
        if (op % 4 == 2) {
            const Bytes more = input.take(value % 32);
            b.insert(b.end(), more.begin(), more.end());
        }
    }
}

}  // namespace

FUZZ_QUIET_START()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input{data, size};
    const uint8_t flags = input.byte();
    const Bytes first = input.take(input.be(3));
    const Bytes second = input.take(input.be(3));

    PackInput in;
    in.text = TextMode::bytes;
    if (flags & 1) {
        in.mode = PackMode::data;
        in.base = {BaseContainer{"GAME.DAT", "GAME.DAT", second, true}, BaseContainer{"GAME.IDX", "GAME.IDX", first, true}};
    } else {
        static const char* const kConversion[] = {"STAGE.BGK", "GR.BGK", "PELDOR2.AGK", "ST.AGK"};
        const std::string conversion = kConversion[(flags >> 1) & 3];
        in.mode = conversion == "GR.BGK" ? PackMode::shared : PackMode::pair;
        in.control_group = 0;
        in.base = {BaseContainer{"CTRL.AGK", "CTRL.AGK", first, in.mode == PackMode::shared},
                   BaseContainer{conversion, conversion, second, true}};
    }
    Heap heap(fuzz::kSmallBudget + (16u << 10));
    std::vector<std::span<const uint8_t>> base_bytes;
    for (const BaseContainer& c : in.base) base_bytes.emplace_back(c.bytes);

    Tree tree;
    Damage damage;
    const bool converted = convert(heap, in, base_bytes, tree, damage);
    const bool unedited = input.size < 3;
    apply_edits(input, tree);
    const MemoryReader reader(tree);
    in.reader = &reader;
    for (const auto& [key, file] : tree)
        in.files.push_back(DirFile{file.first, file.first, ListedType::regular, static_cast<int64_t>(file.second.size())});

    std::vector<varnex::Bytes> rebuilt;
    const PackOutcome outcome = pack_in_memory(heap, in, rebuilt);
    FUZZ_CHECK(heap.in_use == 0);
    for (const Finding& f : outcome.refusals) FUZZ_CHECK(!f.reason.empty());
    if (outcome.failure) FUZZ_CHECK(!outcome.failure->reason.empty());
    // A base that varnex opens, unedited, is always packed, damaged entries
    // and all; one that it cannot open never is.
    if (unedited) FUZZ_CHECK(outcome.status() == (converted ? 0 : 1));
    if (!converted) FUZZ_CHECK(outcome.status() == 1);
    if (outcome.status() == 0) {
        std::vector<std::span<const uint8_t>> result;
        for (size_t k = 0; k < in.base.size(); ++k)
            result.emplace_back(rebuilt[k].empty() ? std::span<const uint8_t>(in.base[k].bytes)
                                                   : std::span<const uint8_t>(rebuilt[k]));
        Tree again;
        Damage damage_again;
        const bool ok = convert(heap, in, result, again, damage_again);
        FUZZ_CHECK(ok);
        // Each damaged record of the result is one of the base's, damaged
        // the same way; the others were replaced by files.
        for (const auto& [record, why] : damage_again) FUZZ_CHECK(damage.contains(record) && damage.at(record) == why);
        // The files that are no entries are left out, each with its warning.
        Tree entries = tree;
        for (const Finding& w : outcome.warnings) FUZZ_CHECK(entries.erase(upper_ascii(w.subject.text)) == 1);
        FUZZ_CHECK(again == entries);
    } else {
        FUZZ_CHECK(!outcome.refusals.empty() || outcome.failure);
    }
    FUZZ_CHECK(heap.in_use == 0);
    return 0;
}
