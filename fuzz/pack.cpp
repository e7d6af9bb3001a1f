// Pack on arbitrary bases and directories: the base is converted by varnex,
// its files edited at random, and packed. Pack never crashes; what it
// refuses leaves nothing written; what it accepts converts back to exactly
// the edited directory.
//
// Input: a flags byte, the first file (3-byte big-endian length, then the
// control archive / index table), the second (the same; conversion archive /
// data file), then edits of 3 bytes each: an operation, a file number and a
// value. Flags: bit 0 data file, bits 1-2 the conversion archive's name
// (STAGE.BGK, GR.BGK, PELDOR2.AGK, ST.AGK).
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/varnex_main.h"
#include "harness.h"
#include "pack/pack.h"
#include "platform/heap.h"

using namespace varnex;
using varnex::fuzz::Bytes;
namespace fs = std::filesystem;

namespace {

using Tree = std::map<std::string, Bytes>;

Tree tree_of(const std::string& dir) {
    Tree t;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::ifstream in(e.path(), std::ios::binary);
        t[e.path().filename().string()] = Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return t;
}

int convert(std::vector<std::string> args) {
    args.insert(args.begin(), "varnex");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return varnex_main(static_cast<int>(args.size()), argv.data());
}

// Names a new file may take: empty slots of each archive, another group, a
// record past the directory, new data-file records.
const char* const kNewNames[] = {"BSTAQ005", "BGRQ007", "APELF003", "BSTAE200.KT2", "NEW.TXT", "NEW.KT2", "BSTAQ999"};

void apply_edits(fuzz::Input& input) {
    while (input.size >= 3) {
        const uint8_t op = input.byte();
        const uint8_t which = input.byte();
        const uint8_t value = input.byte();
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator("files")) files.push_back(e.path());
        std::sort(files.begin(), files.end());
        if (op % 4 == 3 || files.empty()) {
            fuzz::write_whole_file(std::string("files/") + kNewNames[which % std::size(kNewNames)], input.take(value % 64));
            continue;
        }
        const fs::path& path = files[which % files.size()];
        std::ifstream in(path, std::ios::binary);
        Bytes b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        in.close();
        if (op % 4 == 0 && !b.empty()) b[(size_t{value} * 131) % b.size()] ^= static_cast<uint8_t>(op | 1);
        if (op % 4 == 1) b.resize(b.size() / 2);
        if (op % 4 == 2) {
            const Bytes more = input.take(value % 32);
            b.insert(b.end(), more.begin(), more.end());
        }
        fuzz::write_whole_file(path.string(), b);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silence_program_output();
    fuzz::enter_scratch_dir("pack");
    for (const char* d : {"in", "files", "out", "again"})
        if (::mkdir(d, 0755) != 0) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input{data, size};
    const uint8_t flags = input.byte();
    const Bytes first = input.take(input.be(3));
    const Bytes second = input.take(input.be(3));
    for (const char* d : {"in", "files", "out", "again"}) fuzz::empty_dir(d);

    std::vector<std::string> containers;
    if (flags & 1) {
        fuzz::write_whole_file("in/GAME.IDX", first);
        fuzz::write_whole_file("in/GAME.DAT", second);
        containers = {"GAME.DAT"};
    } else {
        static const char* const kConversion[] = {"STAGE.BGK", "GR.BGK", "PELDOR2.AGK", "ST.AGK"};
        fuzz::write_whole_file("in/CTRL.AGK", first);
        fuzz::write_whole_file(std::string("in/") + kConversion[(flags >> 1) & 3], second);
        containers = {"CTRL.AGK", kConversion[(flags >> 1) & 3]};
    }
    heap_set_budget(fuzz::kSmallBudget + (16u << 10));

    std::vector<std::string> args;
    for (const std::string& c : containers) args.push_back("in/" + c);
    args.push_back("files");
    const bool converted = convert(args) == 0;
    apply_edits(input);
    const Tree edited = tree_of("files");

    PackOptions options;
    for (const std::string& c : containers) options.containers.push_back("in/" + c);
    options.dir = "files";
    options.out_dir = "out";
    options.text = TextMode::bytes;
    std::ostringstream out;
    std::ostringstream err;
    const int status = run_pack(options, out, err);
    FUZZ_CHECK(status == 0 || status == 1);
    FUZZ_CHECK(heap_bytes_in_use() == 0);
    if (status != 0) {
        FUZZ_CHECK(fs::is_empty("out"));
    } else {
        // A base that varnex cannot convert is never packed.
        FUZZ_CHECK(converted);
        std::vector<std::string> again;
        for (const std::string& c : containers) again.push_back(fs::exists("out/" + c) ? "out/" + c : "in/" + c);
        again.push_back("again");
        FUZZ_CHECK(convert(again) == 0);
        FUZZ_CHECK(tree_of("again") == edited);
    }
    FUZZ_CHECK(heap_bytes_in_use() == 0);
    heap_set_budget(kHeapBudget);
    return 0;
}
