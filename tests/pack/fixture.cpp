/*
 * Runs a pack round trip in a scratch directory: containers in BASE are converted into FILES, a
 * test edits those files, run_pack rebuilds into OUT, and the result is converted again for
 * comparison. convert has to come first, because pack and convert_output work on the container
 * list it stores.
 */
#include "fixture.h"

#include <filesystem>

namespace varnex::test {

namespace fs = std::filesystem;

PackFixture::PackFixture() {
    for (const char* d : {"BASE", "FILES", "OUT"}) std::filesystem::create_directory(dir_ / d);
}

bool PackFixture::convert(const std::vector<std::string>& containers, const std::vector<std::string>& env) {
    // Stored before the run, so a base whose conversion fails can still be packed.
    containers_ = containers;
    std::vector<std::string> args;
    for (const std::string& c : containers) args.push_back("BASE/" + c);
    args.push_back("FILES");
    return run_varnex(args, dir_.path(), "", env).status == 0;
}

PackRun PackFixture::pack(bool dry_run, bool verbose, TextMode text) const {
    PackOptions options;
    for (const std::string& c : containers_) options.containers.push_back(base(c));
    options.dir = dir_ / "FILES";
    options.out_dir = dir_ / "OUT";
    options.dry_run = dry_run;
    options.verbose = verbose;
    options.text = text;
    std::ostringstream out;
    std::ostringstream err;
    PackRun r;
    r.status = run_pack(options, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}

Tree PackFixture::convert_output(const std::vector<std::string>& env) {
    // A new numbered directory for each call keeps files of an earlier conversion out of the
    // result. A failed run returns an empty tree, the same as a run that wrote nothing.
    const std::string name = "AGAIN" + std::to_string(reconverted_++);
    std::filesystem::create_directory(dir_ / name);
    // Containers that pack did not write (a plain pair's control archive)
    // are read from the base.
    std::vector<std::string> args;
    for (const std::string& c : containers_) {
        const std::string written = dir_ / ("OUT/" + c);
        args.push_back(fs::exists(written) ? "OUT/" + c : "BASE/" + c);
    }
    args.push_back(name);
    if (run_varnex(args, dir_.path(), "", env).status != 0) return {};
    return files_of(dir_ / name);
}

// Repeats a 26-byte round of three phrases and cuts it to exactly size bytes: 30 gives one round
// and "cast", 0 gives nothing.
Bytes text_like(size_t size) {
    std::string s;
    for (size_t i = 0; s.size() < size; ++i) s += (i % 3 == 0) ? "castle gate " : (i % 3 == 1) ? "at dawn " : "night ";
    s.resize(size);
    return bytes_of(s);
}

void PackFixture::write_control(uint8_t palette_seed) const {
    ArchiveWriter control;
    control.add('P', palette_block(palette_seed));
    control.write(base("CG.AGK"));
}

void PackFixture::remove(const std::string& name) const { fs::remove(file(name)); }

}  // namespace varnex::test
