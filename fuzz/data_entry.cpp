// Every record of an arbitrary index table, loaded from an arbitrary data
// file and compared with what the reference decoders make of the same
// bytes. Input: a flags byte (bit 0: palette block present), the table's
// length (2 bytes, big-endian), the table, then the data file.
#include <cstring>
#include <string>

#include "base/byte_order.h"
#include "base/heap.h"
#include "base/path_rule.h"
#include "containers/data_file.h"
#include "decoders/sprite_set.h"
#include "harness.h"
#include "support/reference.h"

using namespace varnex;
using varnex::fuzz::Bytes;
using varnex::test::Entry;

namespace {

std::string g_path;
DataFileTables g_tables;

bool field_text_ok(const std::string& text, size_t width) {
    return text.size() <= width && text.find(' ') == std::string::npos && text.find('\0') == std::string::npos;
}

Entry expected_entry(const Bytes& file, int32_t offset, int32_t stored_size, bool sgn) {
    const uint32_t budget = fuzz::kSmallBudget;
    if (offset < 0) return {};  // the stream cannot be positioned there
    const test::Span tail =
        static_cast<size_t>(offset) < file.size() ? test::Span(file).subspan(static_cast<size_t>(offset)) : test::Span{};
    if (sgn && test::scan_frame_records_reference(tail, true) == 1) {
        const auto set = test::build_sprite_set_reference(tail, 'N', g_tables.palette, budget - 30000);
        if (!set) return {};
        if (static_cast<int32_t>(set->size()) > stored_size) return {2, *set};
        return test::stored_entry(file, offset, stored_size, budget, false);
    }
    return test::stored_entry(file, offset, stored_size, budget, true);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silence_program_output();
    fuzz::enter_scratch_dir("data");
    g_path = "ENTRY.DAT";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input{data, size};
    const uint8_t flags = input.byte();
    const Bytes table = input.take(input.be(2));
    const Bytes file = input.rest();
    fuzz::write_whole_file(g_path, file);

    g_tables.palette = (flags & 1) ? fuzz::test_palette() : nullptr;
    // Exactly the table's records on the host heap, so that a read past the
    // last one is caught.
    const size_t records = table.size() / kIdxEntrySize;
    auto* copy = new uint8_t[records * kIdxEntrySize];
    if (records > 0) std::memcpy(copy, table.data(), records * kIdxEntrySize);
    g_tables.index_table = copy;

    for (size_t i = 0; i < records; ++i) {
        const uint8_t* record = copy + i * kIdxEntrySize;
        std::string name, extension;
        index_entry_name(copy, static_cast<int32_t>(i), name, extension);
        FUZZ_CHECK(field_text_ok(name, 21));
        FUZZ_CHECK(extension.empty() || (extension[0] == '.' && extension.size() >= 2 &&
                                         field_text_ok(extension.substr(1), 3)));

        const Entry expected = expected_entry(file, read_le32(record + 24), read_le32(record + 28),
                                              upper_ascii(extension) == ".SGN");
        fuzz::check_entry_load(
            [](const Reading& io, const std::string& path, int32_t index) {
                return load_data_entry(io, g_tables, path, index);
            },
            g_path, static_cast<int32_t>(i), expected);
    }
    delete[] copy;
    return 0;
}
