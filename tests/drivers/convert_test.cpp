// Runs of the program inside one process, one after another, against the
// same runs each in a fresh process: nothing a run learns may reach the next.
#include "drivers/convert.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/heap.h"
#include "cli/varnex_main.h"
#include "support/formats.h"
#include "support/scratch.h"

namespace varnex::test {
namespace {

namespace fs = std::filesystem;

// The containers: a pair whose record 4 is a kind N sprite set, the same
// data behind a shared directory (where kind N is stored), and a data file.
void write_containers(const ScratchDir& dir) {
    const Bytes palette = palette_block(4);
    const Bytes sprite = sprite_entry('N', {frame(4, 2, 3), frame(2, 2, 9)}, Bytes(512, 0x5A));

    ArchiveWriter control;
    control.add('X', plain_data(100));
    control.add('P', palette);
    control.write(dir / "CG.AGK");

    ArchiveWriter stage;
    stage.add('F', greedy_type_f(sg_image(40, 100, 640)));
    stage.add('Q', plain_data(300));
    stage.add('E', sprite_entry('E', {frame(8, 8, 1)}, Bytes(256, 0x11)));
    stage.skip();
    stage.add('N', sprite);
    stage.write(dir / "STAGE.BGK");

    SharedPairWriter shared;
    shared.add_control('P', palette);
    shared.add_conversion('F', greedy_type_f(sg_image(40, 100, 800)));
    shared.add_conversion('N', sprite);
    shared.write(dir / "CTRL.AGK", dir / "GR.BGK");

    DataFileWriter data;
    data.add("TITLE", "SGN", sprite);
    data.add("COLORS", "PAL", palette);
    data.add("readme", "txt", bytes_of("hello"));
    data.write(dir / "MAIN.DAT", dir / "MAIN.IDX");
}

TEST(OneProcess, EachRunGivesWhatAFreshProcessGives) {
    ScratchDir dir;
    write_containers(dir);
    const std::vector<std::vector<std::string>> runs = {
        {"CTRL.AGK", "GR.BGK"}, {"CG.AGK", "STAGE.BGK"}, {"MAIN.DAT"}, {"CTRL.AGK", "GR.BGK"}};

    const std::string saved = fs::current_path().string();
    // The fresh processes run in the C locale; so does this one.
#ifdef _WIN32
    ::_putenv_s("LC_ALL", "C");
#else
    ::setenv("LC_ALL", "C", 1);
#endif
    Heap heap;  // one for every run, as one process's would be
    for (size_t k = 0; k < runs.size(); ++k) {
        SCOPED_TRACE(runs[k][0] + " " + (runs[k].size() > 1 ? runs[k][1] : ""));
        const std::string fresh_dir = "fresh" + std::to_string(k);
        const std::string same_dir = "same" + std::to_string(k);
        fs::create_directory(dir / fresh_dir);
        fs::create_directory(dir / same_dir);

        std::vector<std::string> args = runs[k];
        args.push_back(fresh_dir);
        const RunResult fresh = run_varnex(args, dir.path());

        args.back() = same_dir;
        std::vector<std::string> words = {"varnex"};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        ASSERT_EQ(::chdir(dir.path().c_str()), 0);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int status = varnex_main(static_cast<int>(words.size()), argv.data(), heap);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_EQ(::chdir(saved.c_str()), 0);

        EXPECT_EQ(fresh.status, 0) << fresh.err;
        EXPECT_EQ(status, fresh.status);
        EXPECT_EQ(out, fresh.out);
        EXPECT_EQ(err, fresh.err);
        EXPECT_FALSE(files_of(dir / fresh_dir).empty());
        EXPECT_EQ(files_of(dir / same_dir), files_of(dir / fresh_dir));
        EXPECT_EQ(heap.in_use, 0u);
    }
}

}  // namespace
}  // namespace varnex::test
