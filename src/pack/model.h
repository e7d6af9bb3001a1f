// The values pack's steps hand on: what the base containers and the
// directory are (the input, read by the front end or given in memory),
// and the slots, one per record of the result, that the steps fill in.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/heap.h"
#include "containers/archive_names.h"
#include "containers/entry_result.h"
#include "containers/index_records.h"
#include "pack/findings.h"
#include "platform/file_system.h"
#include "platform/text.h"

namespace varnex {

using Bytes = std::vector<uint8_t>;

enum class PackMode { pair, shared, data };

// One base container, held whole: the bytes proven are the bytes written.
struct BaseContainer {
    std::string word;   // the DOS text the drivers open, as typed
    std::string name;   // the file's own name, which its output takes
    Bytes bytes;
    bool written = false;  // pack writes it (a plain pair's control archive is only read)
};

// One entry of the directory, nothing of it read yet.
struct DirFile {
    std::string host;                // the name as the host spells it
    std::optional<std::string> dos;  // the name from data whose file it is; none when it has no such form
    ListedType type = ListedType::regular;
    int64_t size = 0;
    Subject subject() const {
        return dos ? Subject{*dos, SubjectForm::data_name} : Subject{host, SubjectForm::host_name};
    }
};

// Reads a file of the directory when a step needs its bytes: from the disk,
// or from memory.
class DirReader {
public:
    virtual ~DirReader() = default;
    // The file's bytes, or none with why (a refusal's reason).
    virtual std::optional<Bytes> read(const DirFile& file, std::string& why) const = 0;
    // Whether the file holds exactly bytes (false too when it cannot be read).
    virtual bool holds(const DirFile& file, std::span<const uint8_t> bytes) const = 0;
};

struct PackInput {
    PackMode mode = PackMode::pair;
    // pair and shared: the control archive, then the conversion archive;
    // data: the data file, then its index table.
    std::vector<BaseContainer> base;
    uint8_t control_group = 0;
    std::vector<DirFile> files;
    const DirReader* reader = nullptr;
    TextMode text = TextMode::bytes;
};

enum class SlotState {
    kept,       // no file stands for the record: its bytes stay (a damaged one's too)
    unchanged,  // its file is what varnex writes for it: its bytes stay
    changed,    // its file differs: encoded anew
    added,      // a new file in an empty slot, or a new data-file record
    refused,    // a refusal names it: laid out as the base has it, not compared
};

// One record of the result.
struct Slot {
    int32_t record = 0;
    bool in_base = false;
    std::string base_name;  // varnex's output name of the base record
    uint8_t kind = 0;       // archives: the kind byte
    int32_t offset = 0;     // the base's, then the result's
    int32_t stored_size = 0;
    bool sgn = false;   // data files: a record whose KT2 file becomes a frame-record list
    int file = -1;      // the directory's file that stands for it
    SlotState state = SlotState::kept;
    Bytes stored;  // changed and added: the new stored bytes
    bool in_place = false;  // changed: laid out at its base offset
    IndexName index_name;  // added data-file records
    // The base's conversion of the record fails, or gives a name varnex
    // refuses to write under (why, where it says). Without a file it is
    // kept as stored and must fail the same way in the result.
    bool damaged = false;
    std::optional<Diagnostic> damage;
    bool edited() const { return state == SlotState::changed || state == SlotState::added; }
};

// What the steps find and make.
struct PackWork {
    PackWork(const PackInput& in, Heap& run_heap) : input(in), heap(run_heap) {}
    const PackInput& input;
    Heap& heap;             // the conversions' blocks come from it
    PairNames names;        // archives
    int32_t records = 0;    // of the base
    Bytes palette;          // the base's palette block
    int32_t palette_record = -1;
    bool palette_walked = false;  // the palette block is one of the walked records
    std::vector<Slot> slots;
    // Per record of the base: the directory's file under varnex's name for
    // it that holds exactly what varnex writes for it; -1 for none.
    std::vector<int> holding_file;
    std::vector<Finding> warnings;
    std::vector<Finding> refusals;
    std::optional<Finding> failure;  // the run stops: nothing more is looked at
    std::vector<Bytes> result;  // per base container, when edited; else the base's bytes stand
    int ignored = 0;

    const BaseContainer& container(size_t k) const { return input.base[k]; }
    std::span<const uint8_t> result_bytes(size_t k) const {
        return k < result.size() && !result[k].empty() ? std::span<const uint8_t>(result[k])
                                                       : std::span<const uint8_t>(input.base[k].bytes);
    }
    void refuse(Slot* slot, Subject subject, std::string reason, std::vector<Subject> names = {},
                std::optional<Diagnostic> d = std::nullopt) {
        if (slot != nullptr) slot->state = SlotState::refused;
        refusals.push_back(finding(std::move(subject), std::move(reason), std::move(names), std::move(d)));
    }
};

}  // namespace varnex
