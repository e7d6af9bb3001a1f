// The first non-empty records of an arbitrary archive, loaded and converted, and
// compared with what the reference decoders make of the same bytes.
// Input: a flags byte (bit 0: 1024-byte directory, else 2048; bit 1: read
// through a shared directory, the archive's own first bytes, where kind N
// is stored data; bit 3: palette block present), then the archive.
#include <string>

#include "base/heap.h"
#include "containers/archive.h"
#include "decoders/sprite_set.h"
#include "harness.h"
#include "support/reference.h"

using namespace varnex;
using varnex::fuzz::Bytes;
using varnex::test::Entry;

namespace {

std::string g_path;
ArchiveTables g_tables;

test::Span tail_from(const Bytes& file, int32_t offset) {
    if (static_cast<size_t>(offset) >= file.size()) return {};
    return test::Span(file).subspan(static_cast<size_t>(offset));
}

// The entry of record e as the loader must hand it out.
Entry expected_entry(const Bytes& file, const DirEntry& e) {
    const uint32_t budget = fuzz::kSmallBudget;
    const size_t capacity = budget - 30000;
    const bool framed = e.kind == 'E' || e.kind == 'M' || (e.kind == 'N' && g_tables.shared_dir == nullptr);
    if (e.kind == 'F' && e.stored_size > 2) {
        const auto expanded = test::expand_type_f_reference(tail_from(file, e.offset), capacity);
        if (!expanded) return {};
        const auto n = static_cast<int32_t>(expanded->size());
        const bool image = n > 36 && test::sg_header(expanded->data());
        if (n > 0 && (n > e.stored_size || image)) return {image ? 1 : 0, *expanded};
    } else if (framed && e.stored_size > 2) {
        const test::Span tail = tail_from(file, e.offset);
        if (test::scan_frame_records_reference(tail, e.kind == 'N') == 1) {
            const auto set = test::build_sprite_set_reference(tail, e.kind, g_tables.palette, capacity);
            if (!set) return {};
            if (static_cast<int32_t>(set->size()) > e.stored_size) return {2, *set};
            return test::stored_entry(file, e.offset, e.stored_size, budget, false);
        }
    }
    return test::stored_entry(file, e.offset, e.stored_size, budget, true);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silence_program_output();
    fuzz::enter_scratch_dir("archive");
    g_path = "ENTRY.AGK";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input{data, size};
    const uint8_t flags = input.byte();
    const Bytes archive = input.rest();
    fuzz::write_whole_file(g_path, archive);

    const int32_t dir_bytes = (flags & 1) ? 1024 : 2048;
    Bytes directory(archive.begin(), archive.begin() + static_cast<long>(std::min<size_t>(archive.size(), dir_bytes)));
    directory.resize(static_cast<size_t>(dir_bytes), 0);
    const bool shared = (flags & 2) != 0;
    const bool whole_directory = shared || archive.size() >= static_cast<size_t>(dir_bytes);

    g_tables.dir_bytes = dir_bytes;
    g_tables.shared_dir = shared ? directory.data() : nullptr;
    g_tables.palette = (flags & 8) ? fuzz::test_palette() : nullptr;

    // At most 16 records an execution: each load opens the archive twice, and
    // a mutated directory has up to 256 non-empty records. The fuzzer moves
    // records forward as easily as it changes them.
    int loads = 0;
    for (int32_t i = 0; i < dir_bytes / kDirEntrySize && loads < 16; ++i) {
        const DirEntry e = dir_entry_at(directory.data(), i);
        if (e.kind == 0) continue;
        ++loads;
        fuzz::check_entry_load(
            [](const Reading& io, const std::string& path, int32_t index) {
                return load_archive_entry(io, g_tables, path, index);
            },
            g_path, i, whole_directory ? expected_entry(archive, e) : Entry{});
    }
    return 0;
}
