// The inventory of arbitrary containers, in either mode, held against a
// whole conversion of the same files in the same process: every file varnex
// writes is listed, with its name and size, before the first damaged entry,
// and varnex fails exactly when an entry is damaged or the palette is
// missing. One of the tool's listings of the same words, in either text
// mode, is held to its rules: the JSON is exactly what nlohmann writes for
// it and keeps every word (as text or as hex); the lines show nothing the
// display rule would change. A listing that only looks at stored data gives
// every field the whole inventory gives. Nothing may stay on the heap.
//
// Input: a flags byte (bit 0: data file, else archive pair; bit 1: the
// conversion archive is GR.BGK, else STAGE.BGK; bit 2: names follow; bit 3:
// the listing in UTF-8 mode, else bytes mode; bit 4: the lines, else the
// JSON); with bit 2, a directory name and a base name for the first
// container, each a length byte (at most 24 taken) and its bytes, any but
// '/', '\\', ':' and zero (not UTF-8, control and C1 bytes welcome); the
// first file's length (3 bytes, big-endian), the first file (control
// archive / index table), then the second (conversion archive / data file).
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/byte_source.h"
#include "base/folded_names.h"
#include "base/heap.h"
#include "base/hex_text.h"
#include "base/printable.h"
#include "cli/varnex_main.h"
#include "diagnostics/reporter.h"
#include "drivers/data_file_run.h"
#include "drivers/inventory.h"
#include "harness.h"
#include "platform/input_files.h"
#include "platform/text.h"
#include "tool/listing.h"

using namespace varnex;
using varnex::fuzz::Bytes;
namespace fs = std::filesystem;

namespace {

// A name part of the input, with the bytes that would make it a path of
// several parts (or end it) replaced.
std::string name_part(fuzz::Input& input) {
    const Bytes raw = input.take(std::min<size_t>(input.byte(), 24));
    std::string out(raw.begin(), raw.end());
    for (char& c : out)
        if (c == '/' || c == '\\' || c == ':' || c == '\0') c = '_';
    return out;
}

// One of the tool's two listings of words in mode, checked.
void check_listing(Heap& heap, const std::vector<std::string>& words, TextMode mode, bool lines) {
    const Reading io{host_files(mode), heap};
    std::string text;
    if (lines) {
        print_listing(io, mode, words, false, [&](std::string_view piece) { text.append(piece); });
        FUZZ_CHECK(heap.in_use == 0);
        size_t from = 0;
        for (size_t nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1) {
            const std::string line = text.substr(from, nl - from);
            FUZZ_CHECK(printable(line, mode) == line);
        }
        FUZZ_CHECK(from == text.size());
        return;
    }
    const ListingResult listed = print_json(io, mode, words, [&](std::string_view piece) { text.append(piece); });
    FUZZ_CHECK(heap.in_use == 0);
    if (listed.head.unreadable_reason != nullptr) {
        FUZZ_CHECK(text.empty());
    } else {
        const nlohmann::ordered_json doc = nlohmann::ordered_json::parse(text, nullptr, false);
        FUZZ_CHECK(!doc.is_discarded());
        FUZZ_CHECK(text == doc.dump(1) + "\n");
        FUZZ_CHECK(doc["containers"].size() == words.size() && doc["containers_hex"].size() == words.size());
        for (size_t k = 0; k < words.size(); ++k) {
            const auto& shown = doc["containers"][k];
            const auto& bytes = doc["containers_hex"][k];
            FUZZ_CHECK(bytes.is_null() ? shown == utf8_of_text(words[k], mode) && utf8_of_text_is_exact(words[k], mode)
                                       : bytes == hex_text(words[k]));
        }
        FUZZ_CHECK(doc["summary"]["stored_bytes"].get<long long>() >= 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silence_program_output();
    fuzz::enter_scratch_dir("list");
    if (::mkdir("out", 0755) != 0) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input{data, size};
    const uint8_t flags = input.byte();
    // The containers in a directory of their own ("d" first: never "out",
    // "." or ".."), under names that may be anything a file name holds.
    std::string dir = "d";
    std::string base = (flags & 1) ? "GAME" : "CTRL";
    if (flags & 4) {
        dir += name_part(input);
        base = name_part(input);
    }
    const Bytes first = input.take(input.be(3));
    const Bytes second = input.rest();
    fs::create_directory(dir);
    std::vector<std::string> words;
    if (flags & 1) {
        const std::string data = dir + "/" + base + ".DAT";
        // Where varnex looks for the index table: the base name cut to 8
        // characters.
        fuzz::write_whole_file(index_table_path(data), first);
        fuzz::write_whole_file(data, second);
        words = {data};
    } else {
        const std::string conversion = dir + ((flags & 2) ? "/GR.BGK" : "/STAGE.BGK");
        fuzz::write_whole_file(dir + "/" + base + ".AGK", first);
        fuzz::write_whole_file(conversion, second);
        words = {dir + "/" + base + ".AGK", conversion};
    }
    Heap heap(fuzz::kSmallBudget + (16u << 10));

    const Inventory inv = take_inventory(Reading{host_files(), heap}, TextMode::bytes, words);
    FUZZ_CHECK(heap.in_use == 0);
    const Inventory listed = take_inventory(Reading{host_files(), heap, LoadMode::listing}, TextMode::bytes, words);
    FUZZ_CHECK(heap.in_use == 0);
    FUZZ_CHECK(listed.entries.size() == inv.entries.size());
    for (size_t i = 0; i < inv.entries.size(); ++i) {
        const InventoryEntry& a = listed.entries[i];
        const InventoryEntry& b = inv.entries[i];
        FUZZ_CHECK(a.record == b.record && a.group == b.group && a.kind == b.kind && a.offset == b.offset &&
                   a.stored_size == b.stored_size && a.outcome == b.outcome && a.name == b.name &&
                   a.written_size == b.written_size && a.control == b.control);
        FUZZ_CHECK(a.error.has_value() == b.error.has_value());
        if (a.error) FUZZ_CHECK(a.error->message == b.error->message && a.error->subject == b.error->subject);
    }

    std::vector<std::string> args = {"varnex"};
    args.insert(args.end(), words.begin(), words.end());
    args.push_back("out");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int status = varnex_main(static_cast<int>(args.size()), argv.data(), heap);
    FUZZ_CHECK(heap.in_use == 0);

    std::map<std::string, uintmax_t> written;
    for (const auto& f : fs::directory_iterator("out")) written[f.path().filename().string()] = f.file_size();
    if (inv.unreadable_reason != nullptr) {
        FUZZ_CHECK(status == 1 && written.empty());
    } else if (inv.palette_missing) {
        FUZZ_CHECK(status == 1 && written.empty());
    } else {
        // Names that differ only in case replace one another, as on DOS: a
        // file stands under the spelling of the last entry of its name and
        // holds that entry's bytes. The names are compared as the run made
        // them file names, in its locale's text mode.
        const TextMode mode = text_mode_from_locale();
        struct Last {
            std::string file;
            int32_t size;
        };
        std::map<std::string, Last> last_of;
        bool damaged = false;
        for (const InventoryEntry& e : inv.entries) {
            if (e.outcome == EntryOutcome::damaged) {
                damaged = true;
                break;
            }
            if (e.control) continue;
            const std::string file = host_name(e.name, mode);
            last_of[fold_name(file, mode)] = Last{file, e.written_size};
        }
        FUZZ_CHECK(written.size() == last_of.size());
        for (const auto& [name, size] : written) {
            const auto it = last_of.find(fold_name(name, mode));
            FUZZ_CHECK(it != last_of.end());
            FUZZ_CHECK(it->second.file == name);
            FUZZ_CHECK(size == static_cast<uintmax_t>(it->second.size));
        }
        FUZZ_CHECK((status == 1) == damaged);
    }
    for (const auto& f : fs::directory_iterator("out")) fs::remove(f.path());

    check_listing(heap, words, (flags & 8) ? TextMode::utf8 : TextMode::bytes, (flags & 16) != 0);
    fs::remove_all(dir);
    return 0;
}
