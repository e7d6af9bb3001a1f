// Writes the sample containers of the tests, sound and damaged, for the
// tests that run outside C++ (the Python module's): one directory per set,
// each with a file "containers" naming them in order, one a line.
//   usage: varnex_write_samples DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/sample_containers.h"

using namespace varnex::test;
namespace fs = std::filesystem;

namespace {

void name_containers(const std::string& dir, const std::vector<std::string>& words) {
    std::ofstream out(dir + "/containers");
    for (const std::string& w : words) out << w << '\n';
}

// The set, and a copy of it for every cut of its last container.
void write_cuts(const std::string& root, const std::string& set, const std::vector<std::string>& words, size_t step) {
    const std::string dir = root + "/" + set;
    const Bytes whole = read_file(dir + "/" + words.back());
    for (size_t cut = 0; cut < whole.size(); cut += step) {
        const std::string copy = root + "/" + set + "_cut_" + std::to_string(cut);
        fs::create_directories(copy);
        for (const auto& file : fs::directory_iterator(dir)) fs::copy_file(file.path(), copy / file.path().filename());
        write_file(copy + "/" + words.back(), Bytes(whole.begin(), whole.begin() + static_cast<long>(cut)));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: varnex_write_samples DIR\n");
        return 2;
    }
    const std::string root = argv[1];
    for (const SampleSet& set : sample_sets()) {
        const std::string dir = root + "/" + set.label;
        fs::create_directories(dir);
        write_samples(dir);
        name_containers(dir, set.containers);
    }
    write_cuts(root, "pair", sample_sets()[0].containers, 397);
    write_cuts(root, "data", sample_sets()[2].containers, 211);
    return 0;
}
