// A base container converted by the real varnex into a directory, packed
// back in process, and the result converted again: what the round-trip and
// refusal tests of pack share.
#pragma once
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pack/pack.h"
#include "tool/pack_report.h"
#include "support/formats.h"
#include "support/scratch.h"

namespace varnex::test {

using Tree = std::map<std::string, Bytes>;

struct PackRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Text that type F shrinks well.
Bytes text_like(size_t size);

// base/ holds the containers, files/ what varnex made of them, out/ what
// pack writes.
class PackFixture {
public:
    PackFixture();
    const ScratchDir& dir() const { return dir_; }
    std::string base(const std::string& name) const { return dir_ / ("BASE/" + name); }
    std::string file(const std::string& name) const { return dir_ / ("FILES/" + name); }

    // Converts the containers (word forms relative to base/) into files/;
    // false when varnex does not.
    bool convert(const std::vector<std::string>& containers, const std::vector<std::string>& env = {});
    // Packs files/ against the base into out/.
    PackRun pack(bool dry_run = false, bool verbose = false, TextMode text = TextMode::bytes) const;
    // Converts what pack wrote (the same word forms, below out/) into a
    // fresh directory and returns its files.
    Tree convert_output(const std::vector<std::string>& env = {});

    Tree files() const { return files_of(dir_ / "FILES"); }
    Tree output() const { return files_of(dir_ / "OUT"); }
    Bytes read(const std::string& name) const { return read_file(file(name)); }
    void write(const std::string& name, const Bytes& data) const { write_file(file(name), data); }
    void remove(const std::string& name) const;
    // A control archive of one entry, the palette block of the seed, as
    // base/CG.AGK.
    void write_control(uint8_t palette_seed = 3) const;

private:
    ScratchDir dir_;
    std::vector<std::string> containers_;
    int reconverted_ = 0;
};

}  // namespace varnex::test
