// The inventory of arbitrary containers, in either mode, held against a
// whole conversion of the same files in the same process: every file varnex
// writes is listed, with its name and size, before the first damaged entry,
// and varnex fails exactly when an entry is damaged or the palette is
// missing. Nothing may stay on the heap.
//
// Input: a flags byte (bit 0: data file, else archive pair; bit 1: the
// conversion archive is GR.BGK, else STAGE.BGK), the first file's length (3
// bytes, big-endian), the first file (control archive / index table), then
// the second (conversion archive / data file).
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cli/varnex_main.h"
#include "diagnostics/reporter.h"
#include "drivers/inventory.h"
#include "harness.h"
#include "platform/byte_source.h"
#include "platform/folded_names.h"
#include "platform/heap.h"
#include "platform/text.h"

using namespace varnex;
using varnex::fuzz::Bytes;
namespace fs = std::filesystem;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silence_program_output();
    fuzz::enter_scratch_dir("list");
    if (::mkdir("out", 0755) != 0) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input{data, size};
    const uint8_t flags = input.byte();
    const Bytes first = input.take(input.be(3));
    const Bytes second = input.rest();
    std::vector<std::string> words;
    if (flags & 1) {
        fuzz::write_whole_file("GAME.IDX", first);
        fuzz::write_whole_file("GAME.DAT", second);
        words = {"GAME.DAT"};
    } else {
        const std::string conversion = (flags & 2) ? "GR.BGK" : "STAGE.BGK";
        fuzz::write_whole_file("CTRL.AGK", first);
        fuzz::write_whole_file(conversion, second);
        words = {"CTRL.AGK", conversion};
    }
    heap_set_budget(fuzz::kSmallBudget + (16u << 10));

    CollectingReporter reporter;
    const Inventory inv = take_inventory(RunContext{reporter, host_files(), nullptr, TextMode::bytes}, words);
    FUZZ_CHECK(heap_bytes_in_use() == 0);

    std::vector<std::string> args = {"varnex"};
    args.insert(args.end(), words.begin(), words.end());
    args.push_back("out");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int status = varnex_main(static_cast<int>(args.size()), argv.data());
    FUZZ_CHECK(heap_bytes_in_use() == 0);

    std::map<std::string, uintmax_t> written;
    for (const auto& f : fs::directory_iterator("out")) written[f.path().filename().string()] = f.file_size();
    if (inv.unreadable_words != nullptr) {
        FUZZ_CHECK(status == 1 && written.empty());
    } else if (inv.palette_missing) {
        FUZZ_CHECK(status == 1 && written.empty());
    } else {
        // Names that differ only in case replace one another, as on DOS: a
        // file stands under the spelling of the last entry of its name and
        // holds that entry's bytes. The names are compared as the run made
        // them file names, in its locale's text mode.
        const TextMode mode = text_mode_from_locale();
        const bool dos_names = mode == TextMode::bytes;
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
            last_of[fold_name(file, dos_names)] = Last{file, e.written_size};
        }
        FUZZ_CHECK(written.size() == last_of.size());
        for (const auto& [name, size] : written) {
            const auto it = last_of.find(fold_name(name, dos_names));
            FUZZ_CHECK(it != last_of.end());
            FUZZ_CHECK(it->second.file == name);
            FUZZ_CHECK(size == static_cast<uintmax_t>(it->second.size));
        }
        FUZZ_CHECK((status == 1) == damaged);
    }
    for (const auto& f : fs::directory_iterator("out")) fs::remove(f.path());
    heap_set_budget(kHeapBudget);
    return 0;
}
