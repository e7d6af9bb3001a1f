// A whole run of the program, in either mode, on arbitrary container files.
// Afterwards nothing may exist outside the output directory except the
// inputs, unchanged, no temporary output file may be left, and the heap must
// be clear.
//
// Input: a flags byte, the first file's length (3 bytes, big-endian), the
// first file (control archive / index table), then the second (conversion
// archive / data file). Flags:
//   bit 0     0 archive pair, 1 data file
//   bits 1-2  the conversion archive's name: STAGE.BGK (group 1), GR.BGK
//             (shared directory), PELDOR2.AGK (1024-byte directory, the
//             control group), ST.AGK; for a data file, upper or lower case
//   bit 3     output directory "out" given, else the current directory
//   bits 4-5  free space: measured (0, 1), none (2: the disk-swap prompt
//             meets the end of input), not measurable (3)
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "base/heap.h"
#include "cli/varnex_main.h"
#include "containers/archive.h"
#include "containers/data_file.h"
#include "decoders/sprite_set.h"
#include "harness.h"
#include "platform/free_space.h"

using namespace varnex;
using varnex::fuzz::Bytes;
namespace fs = std::filesystem;

namespace {


int64_t no_space(const std::string&) { return 0; }

// A temporary output file's name: ".varnex-" and 20 letters and digits. An
// entry may well be called ".varnex-something"; it is never that long.
bool is_temporary(const std::string& name) {
    if (name.size() != 28 || name.rfind(".varnex-", 0) != 0) return false;
    for (size_t i = 8; i < name.size(); ++i)
        if (!((name[i] >= 'a' && name[i] <= 'z') || (name[i] >= '0' && name[i] <= '9'))) return false;
    return true;
}
int64_t unmeasurable(const std::string&) { return -1; }

Bytes read_whole_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Checks the scratch tree after a run and removes the run's output.
void check_and_clean(const std::map<std::string, Bytes>& inputs, bool out_given) {
    for (const auto& entry : fs::directory_iterator(".")) {
        const std::string name = entry.path().filename().string();
        FUZZ_CHECK(!entry.is_symlink());
        FUZZ_CHECK(!is_temporary(name));  // no temporary file outlives its run
        if (name == "in") {
            size_t count = 0;
            for (const auto& file : fs::directory_iterator(entry.path())) {
                ++count;
                const auto it = inputs.find(file.path().filename().string());
                FUZZ_CHECK(it != inputs.end());
                FUZZ_CHECK(file.is_regular_file() && !file.is_symlink());
                FUZZ_CHECK(read_whole_file(file.path()) == it->second);
            }
            FUZZ_CHECK(count == inputs.size());
        } else if (name == "out") {
            for (const auto& file : fs::directory_iterator(entry.path())) {
                FUZZ_CHECK(out_given);
                FUZZ_CHECK(!is_temporary(file.path().filename().string()));
                FUZZ_CHECK(file.is_regular_file() && !file.is_symlink());
                fs::remove(file.path());
            }
        } else {
            // Only the current directory as the output directory takes files.
            FUZZ_CHECK(!out_given);
            FUZZ_CHECK(entry.is_regular_file());
            fs::remove(entry.path());
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silence_program_output();
    fuzz::enter_scratch_dir("run");
    if (::mkdir("in", 0755) != 0 || ::mkdir("out", 0755) != 0) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input{data, size};
    const uint8_t flags = input.byte();
    const Bytes first = input.take(input.be(3));
    const Bytes second = input.rest();

    const bool data_mode = (flags & 1) != 0;
    const int variant = (flags >> 1) & 3;
    const bool out_given = (flags & 8) != 0;
    const int space = (flags >> 4) & 3;

    std::map<std::string, Bytes> inputs;
    std::vector<std::string> args = {"varnex"};
    if (data_mode) {
        inputs["GAME.IDX"] = first;
        inputs["GAME.DAT"] = second;
        args.push_back(variant & 1 ? "in\\game.dat" : "in\\GAME.DAT");
    } else {
        static const char* const kConversion[] = {"STAGE.BGK", "GR.BGK", "PELDOR2.AGK", "ST.AGK"};
        inputs["CTRL.AGK"] = first;
        inputs[kConversion[variant]] = second;
        args.push_back("in\\CTRL.AGK");
        args.push_back(std::string("in\\") + kConversion[variant]);
    }
    if (out_given) args.push_back("out");
    for (const auto& [name, bytes] : inputs) fuzz::write_whole_file("in/" + name, bytes);

    Heap heap(fuzz::kSmallBudget + (16u << 10));
    const FreeSpaceQuery query = space == 2 ? no_space : space == 3 ? unmeasurable : nullptr;

    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int status = varnex_main(static_cast<int>(args.size()), argv.data(), heap, query);

    FUZZ_CHECK(status == 0 || status == 1);
    FUZZ_CHECK(heap.in_use == 0);
    check_and_clean(inputs, out_given);
    for (const auto& [name, bytes] : inputs) fs::remove("in/" + name);
    return 0;
}
