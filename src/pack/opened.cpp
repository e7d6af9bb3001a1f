/*
 * Runs the drivers over containers held in memory and answers questions about records and palette
 * from what they found. OpenedContainer files the given bytes under the paths in the input, opens
 * them by mode, and turns a failed stage into a refusal. For archives the entry source exists only
 * when there is no refusal, so callers look at refusal() before entries() or records().
 * BaseRecords skips the opening: it points its tables at bytes the input and the work already
 * hold, then converts single records on request.
 */
#include "pack/opened.h"

#include "base/path_rule.h"
#include "containers/data_file.h"
#include "decoders/sprite_set.h"

namespace varnex {

OpenedContainer::OpenedContainer(Heap& heap, const PackInput& input,
                                 const std::vector<std::span<const uint8_t>>& bytes)
    : input_(input), io_{files_, heap} {
    // Both vectors run in the same order, so bytes needs one span per base container. Only views
    // are filed: the caller's buffers must outlive this object.
    for (size_t k = 0; k < input.base.size(); ++k) files_.add(input.base[k].word, bytes[k]);
    const BaseContainer& first = input.base[0];
    if (input.mode == PackMode::data) {
        data_ = open_data_file(io_, input.text, first.word);
        if (data_.stage == DataStage::no_index)
            refusal_ = finding(Subject{input.base[1].word, SubjectForm::path}, "varnex cannot read the index table",
                               {}, data_.diagnostic);
        else if (data_.stage == DataStage::palette_entry_failed)
            refusal_ = finding(Subject{first.word, SubjectForm::path},
                               "varnex cannot convert a record of its search for the palette block",
                               {}, data_.diagnostic);
        else if (data_.stage == DataStage::no_palette)
            refusal_ = finding(Subject{first.word, SubjectForm::path},
                               "no palette block among its records (a stored record of exactly 8194 bytes)");
        // Made even when a refusal was set above, unlike the archive branch, which makes its
        // source only at the ready stage.
        entries_ = std::make_unique<DataFileEntries>(data_file_entries(io_, data_));
        return;
    }
    pair_ = open_archive_pair(io_, input.text, first.word, input.base[1].word, input.control_group, false);
    const Subject control{first.word, SubjectForm::path};
    const std::string first_archive =
        "the first archive, taken as the control archive (the control archive comes first: CTRL.xGK CONV.xGK DIR)";
    switch (pair_.stage) {
        case PairStage::ready: break;
        case PairStage::bad_conversion_name:
            refusal_ = finding(Subject{pair_.conversion, SubjectForm::path},
                               "the conversion archive's name has no extension letter");
            break;
        case PairStage::no_control_directory:
            refusal_ = finding(control, "varnex cannot read the directory of " + first_archive, {}, pair_.diagnostic);
            break;
        case PairStage::palette_entry_failed:
            refusal_ = finding(control,
                               "varnex cannot convert record " + std::to_string(pair_.failed_record) + " of " +
                                   first_archive + ", in its search for the palette block",
                               {}, pair_.diagnostic);
            break;
        case PairStage::no_palette:
            refusal_ = finding(control, "no palette block (a stored entry of exactly 8194 bytes) in " + first_archive);
            break;
        case PairStage::no_conversion_directory:
            refusal_ = finding(Subject{pair_.conversion, SubjectForm::path},
                               "varnex cannot read the conversion archive's directory", {}, pair_.diagnostic);
            break;
    }
    if (pair_.stage == PairStage::ready) entries_ = std::make_unique<ArchiveEntries>(conversion_entries(io_, pair_));
}

DirEntry OpenedContainer::record(int32_t i) const {
    if (input_.mode != PackMode::data) return dir_entry_at(pair_.walked_directory(), i);
    // The index table supplies only the offset and the stored size; the other two fields stay 0.
    return DirEntry{0, index_entry_offset(data_.index_table.data(), i), 0,
                    index_entry_stored_size(data_.index_table.data(), i)};
}

bool OpenedContainer::sgn(int32_t i) const {
    if (input_.mode != PackMode::data) return false;
    std::string name;
    std::string ext;
    index_entry_name(data_.index_table.data(), i, name, ext);
    // The extension comes back with its full stop, and the comparison ignores case: .sgn counts, a
    // bare SGN would not.
    return upper_ascii(ext) == ".SGN";
}

int32_t OpenedContainer::palette_record() const {
    return input_.mode == PackMode::data ? data_.palette_record : pair_.palette_record;
}

std::span<const uint8_t> OpenedContainer::palette() const {
    const Block& b = input_.mode == PackMode::data ? data_.palette : pair_.palette;
    // Without a palette block the span is empty, so callers test its size. It views this object's
    // block and must not outlive it.
    return std::span<const uint8_t>(b.data(), b ? static_cast<size_t>(kPaletteBlockSize) : 0);
}

bool OpenedContainer::palette_walked() const {
    if (input_.mode == PackMode::data) return true;
    // The palette comes from the control archive, so it is among the walked records only when that
    // directory is shared and both groups agree: control group 1 with conversion group 2 gives
    // false. An index below 0 means none was found.
    return pair_.names.shared && pair_.control_group == pair_.names.conversion_group && pair_.palette_record >= 0;
}

// The palette, names and record count must be in work before this runs. The tables keep bare
// pointers into input and work, so neither those buffers nor the vectors holding them may be
// resized or freed while this object is used.
BaseRecords::BaseRecords(const PackInput& input, const PackWork& work) {
    for (const BaseContainer& c : input.base) files_.add(c.word, c.bytes);
    const Reading io{files_, work.heap};
    if (input.mode == PackMode::data) {
        data_.index_table = input.base[1].bytes.data();
        data_.palette = work.palette.data();
        entries_ = std::make_unique<DataFileEntries>(io, data_, input.base[0].word, work.records);
        return;
    }
    archives_.dir_bytes = work.names.dir_bytes;
    archives_.palette = work.palette.data();
    // In shared mode the control archive's directory is walked, while the entries are still opened
    // from the conversion archive's path below.
    const Bytes& walked = input.mode == PackMode::shared ? input.base[0].bytes : input.base[1].bytes;
    if (input.mode == PackMode::shared) archives_.shared_dir = walked.data();
    entries_ = std::make_unique<ArchiveEntries>(io, archives_, input.base[1].word, walked.data(),
                                                work.names.conversion_group, work.names);
}

// On failure name is left as it was and why takes the diagnostic; on success why is not cleared. A
// record of size 0 gives an empty vector, which is not the same as none.
std::optional<Bytes> BaseRecords::output(int32_t i, std::string& name, std::optional<Diagnostic>& why) {
    LoadedEntry e = load_entry(*entries_, i);
    if (e.failed()) {
        why = std::move(e.diagnostic);
        return std::nullopt;
    }
    name = e.name;
    // Copied out, since the loaded entry ends with this call.
    return Bytes(e.block.data(), e.block.data() + e.size);
}

}  // namespace varnex
