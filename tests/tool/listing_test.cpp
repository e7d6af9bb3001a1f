/*
 * Prints listings of small containers written to a scratch directory and checks the output largely
 * against itself. The JSON is parsed and dumped again, the summary is added up anew from the
 * entries, and each printed line must pass through the display rule unchanged. Every test first
 * calls write_fixtures(), then collects the printed pieces into one string with json_of() or
 * lines_of(). Some checks index entries by position, so the order in which the fixtures are added
 * matters.
 */
#include "tool/listing.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/byte_source.h"
#include "base/heap.h"
#include "base/printable.h"
#include "platform/input_files.h"
#include "support/formats.h"
#include "support/scratch.h"

namespace varnex::test {
namespace {

using json = nlohmann::ordered_json;

struct Printed {
    ListingResult result;
    std::string text;
};

// The heap is the caller's, so that it can be examined once printing is over.
Printed json_of(const std::vector<std::string>& words, TextMode mode, Heap& heap) {
    const Reading io{host_files(mode), heap};
    Printed p;
    p.result = print_json(io, mode, words, [&](std::string_view piece) { p.text.append(piece); });
    return p;
}

Printed json_of(const std::vector<std::string>& words, TextMode mode) {
    Heap heap;
    return json_of(words, mode, heap);
}

Printed lines_of(const std::vector<std::string>& words, TextMode mode, bool damaged_only = false) {
    Heap heap;
    const Reading io{host_files(mode), heap};
    Printed p;
    p.result = print_listing(io, mode, words, damaged_only, [&](std::string_view piece) { p.text.append(piece); });
    return p;
}

const Bytes kPalette = palette_block(2);

// Containers of every shape the document takes: entries of each result,
// damaged ones (a reason naming the container, a size of -1, data past the
// end), names with control, C1 and non-CP932 bytes, no entries at all, and
// a palette search that fails.
void write_fixtures(const ScratchDir& dir) {
    ArchiveWriter control;
    control.add('P', kPalette);
    control.write(dir / "CG.AGK");
    ArchiveWriter stage;
    stage.add('F', greedy_type_f(sg_image(40, 100, 640)));
    stage.add('F', greedy_type_f(Bytes(600, 0x41)));
    stage.add('\x1B', plain_data(30));
    stage.add('N', sprite_entry('N', {frame(4, 2, 3)}, plain_data(256, 4)));
    // No data was added for this record. It points at 0x100000, far past the small entries above,
    // to give the listing a damaged one.
    stage.set_record(5, 0, 0x100000, 'Q', 100);
    stage.write(dir / "STAGE.BGK");

    DataFileWriter data;
    data.add("COLORS", "PAL", kPalette);
    // Escape, ]0; and a closing BEL form the sequence that retitles a terminal, so printing this
    // name raw would have an effect.
    data.add("\x1B]0;x\x07", "TXT", plain_data(10));
    // The literal is split because a hex escape takes every hex digit that follows: unsplit, it
    // would read 9B31 as one number.
    data.add("\x9B" "31m", "TXT", plain_data(10, 2));
    // 83 80 is a CP932 double-byte character, while FD cannot be a second byte, so the last two
    // bytes belong to no character.
    data.add("\x83\x80\x83\xFD", "BIN", plain_data(10, 3));
    // MINUS and FAR are entries 4 and 5 counted from zero, and the stored-bytes test refers to
    // them by those numbers.
    data.add_raw("MINUS", "BIN", 0, -1);
    // The end, 0x7FFFFF00 + 64 = 0x7FFFFF40, still fits a signed 32-bit number, so the entry is
    // out of range without any overflow.
    data.add_raw("FAR", "BIN", 0x7FFFFF00, 64);
    data.write(dir / "MAIN.DAT", dir / "MAIN.IDX");

    ArchiveWriter none;
    none.write(dir / "NONE.BGK");
    DataFileWriter failing;
    failing.add_raw("BAD", "BIN", 0, 99999);
    failing.write(dir / "FAIL.DAT", dir / "FAIL.IDX");
}

// The document is written piece by piece, yet it is exactly what
// ordered_json's dump(1) writes for the same data, in every mode and
// shape.
TEST(Listing, JsonIsTheDocumentDumpWouldWrite) {
    ScratchDir dir;
    write_fixtures(dir);
    // A pair of archives is given as two words, a data file as one; its IDX file is not named.
    const std::vector<std::vector<std::string>> shapes = {{dir / "CG.AGK", dir / "STAGE.BGK"},
                                                          {dir / "MAIN.DAT"},
                                                          {dir / "CG.AGK", dir / "NONE.BGK"},
                                                          {dir / "FAIL.DAT"}};
    // Shared by all the runs, so the check at the end of each one shows that nothing stays
    // allocated between them.
    Heap heap;
    for (const TextMode mode : {TextMode::bytes, TextMode::utf8}) {
        for (const std::vector<std::string>& words : shapes) {
            SCOPED_TRACE(words[0] + (mode == TextMode::utf8 ? " (UTF-8)" : " (bytes)"));
            const Printed p = json_of(words, mode, heap);
            const json doc = json::parse(p.text);
            // ordered_json keeps the keys in the order they were read, so this comparison also
            // covers the one-space indent, the escapes and the final newline.
            EXPECT_EQ(p.text, doc.dump(1) + "\n");
            std::vector<std::string> keys;
            for (auto it = doc.begin(); it != doc.end(); ++it) keys.push_back(it.key());
            EXPECT_EQ(keys, (std::vector<std::string>{"mode", "containers", "containers_hex", "directory_bytes",
                                                      "palette", "entries", "summary"}));
            EXPECT_EQ(heap.in_use, 0u);
        }
    }
    // An empty list has to be written as an empty array; a missing key would compare as null here
    // and fail.
    EXPECT_EQ(json::parse(json_of({dir / "CG.AGK", dir / "NONE.BGK"}, TextMode::bytes).text)["entries"], json::array());
}

// The summary counts the bytes of what is written: a damaged record's
// claimed size (-1, or data past the end) is no stored byte.
TEST(Listing, StoredBytesAreThoseOfTheEntriesWritten) {
    ScratchDir dir;
    write_fixtures(dir);
    const json doc = json::parse(json_of({dir / "MAIN.DAT"}, TextMode::bytes).text);
    long long stored = 0, written = 0;
    int damaged = 0;
    for (const json& e : doc["entries"]) {
        if (e["result"] == "damaged") {
            ++damaged;
            continue;
        }
        stored += e["stored_size"].get<long long>();
        written += e["written_size"].get<long long>();
    }
    // The entry still shows the claimed -1, although the sums leave it out.
    EXPECT_EQ(doc["entries"][4]["stored_size"], -1);
    EXPECT_EQ(doc["entries"][4]["result"], "damaged");
    EXPECT_EQ(doc["entries"][5]["result"], "damaged");
    EXPECT_EQ(doc["summary"]["stored_bytes"], stored);
    EXPECT_EQ(doc["summary"]["written_bytes"], written);
    EXPECT_EQ(doc["summary"]["damaged"], damaged);
    const std::string summary = std::to_string(doc["entries"].size()) + " entries, " + std::to_string(stored) +
                                " bytes stored, " + std::to_string(written) + " bytes written, " +
                                std::to_string(damaged) + " damaged\n";
    const std::string lines = lines_of({dir / "MAIN.DAT"}, TextMode::bytes).text;
    // Comparing the tail of the text also requires the summary to be the last line.
    EXPECT_EQ(lines.substr(lines.size() - summary.size()), summary);
}

// In either mode, no line carries a control byte but its newline, nor a
// byte the display rule would change.
TEST(Listing, LinesShowEveryOutsideTextByTheDisplayRule) {
    ScratchDir dir;
    write_fixtures(dir);
    for (const TextMode mode : {TextMode::bytes, TextMode::utf8}) {
        for (const std::string& words : {std::string("MAIN.DAT"), std::string("STAGE.BGK")}) {
            const Printed p = words == "MAIN.DAT" ? lines_of({dir / "MAIN.DAT"}, mode)
                                                  : lines_of({dir / "CG.AGK", dir / "STAGE.BGK"}, mode);
            size_t from = 0;
            for (size_t nl; (nl = p.text.find('\n', from)) != std::string::npos; from = nl + 1) {
                const std::string line = p.text.substr(from, nl - from);
                // Text the rule has already been applied to must come out of it the same, so a
                // byte it would still replace shows up as a difference.
                EXPECT_EQ(printable(line, mode), line) << testing::PrintToString(line);
            }
            // After the loop, from is one past the last newline. Equality with the size means the
            // text ends in a newline, with no unfinished line left unchecked.
            EXPECT_EQ(from, p.text.size());
        }
    }
    // Escape, BEL and the byte 9B each turn into one question mark, and the harmless rest of the
    // name stays readable.
    const std::string bytes = lines_of({dir / "MAIN.DAT"}, TextMode::bytes).text;
    EXPECT_NE(bytes.find("?]0;x?.TXT"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("?31m.TXT"), std::string::npos) << bytes;
    // In UTF-8 mode the valid pair is converted to its character, and the two bytes that fit
    // nothing give one question mark each.
    const std::string utf8 = lines_of({dir / "MAIN.DAT"}, TextMode::utf8).text;
    EXPECT_NE(utf8.find("ム??.BIN"), std::string::npos) << utf8;
}

}  // namespace
}  // namespace varnex::test
