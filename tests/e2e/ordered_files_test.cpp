// Many small files in one run: on several processors later files are
// written on other threads while earlier ones wait for their names, on one
// processor each file is written at its turn. Both runs must say the same
// lines in the same order, leave the same files with the same bytes, and
// stop at the same entry when a load or a write fails among them.
#include <gtest/gtest.h>
#include <sched.h>

#include <filesystem>
#include <map>
#include <string>

#include "support/formats.h"
#include "support/progress_lines.h"
#include "support/scratch.h"

namespace varnex::test {
namespace {

namespace fs = std::filesystem;

// A processor this process may use, for a run held to it alone.
std::string one_processor() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        for (int i = 0; i < CPU_SETSIZE; ++i)
            if (CPU_ISSET(i, &set)) return std::to_string(i);
    return "0";
}

struct Outcome {
    RunResult run;
    std::map<std::string, Bytes> files;  // what out/ holds, by name
};

// Converts MAIN.DAT into out/ through the shell (limits first), on every
// processor or held to one; out/ starts with the old files given.
Outcome convert(const DataFileWriter& data, const std::map<std::string, Bytes>& old_files,
                const std::string& limits, bool one) {
    ScratchDir dir;
    data.write(dir / "MAIN.DAT", dir / "MAIN.IDX");
    fs::create_directory(dir / "out");
    for (const auto& [name, bytes] : old_files) write_file(dir / ("out/" + name), bytes);
    const std::string held = one ? "taskset -c " + one_processor() + " " : "";
    Outcome o;
    o.run = run_program("/bin/sh", {"-c", limits + "exec " + held + "\"$0\" MAIN.DAT out", varnex_binary()},
                        dir.path());
    for (const auto& e : fs::directory_iterator(dir / "out")) o.files[e.path().filename()] = read_file(e.path());
    return o;
}

// The run on every processor, after checking that the run on one agrees.
Outcome agreed(const DataFileWriter& data, const std::map<std::string, Bytes>& old_files = {},
               const std::string& limits = "") {
    const Outcome one = convert(data, old_files, limits, true);
    const Outcome many = convert(data, old_files, limits, false);
    EXPECT_EQ(many.run.status, one.run.status);
    EXPECT_EQ(many.run.out, one.run.out);
    EXPECT_EQ(many.run.err, one.run.err);
    EXPECT_TRUE(many.files == one.files) << many.files.size() << " files against " << one.files.size();
    return many;
}

Bytes sized(int i) { return plain_data(1 + static_cast<size_t>(i) * 37 % 3000, static_cast<uint8_t>(i)); }

std::string file_name(int i) { return "F" + std::to_string(i) + ".BIN"; }

TEST(OrderedFiles, ManyFilesSomeNamedTwiceReplaceOldOnesInOrder) {
    DataFileWriter data;
    data.add("PAL", "PAL", palette_block());
    std::string out = line("PAL.PAL", 8194);
    std::map<std::string, Bytes> expected{{"PAL.PAL", palette_block()}};
    // 700 records, the last 100 named as earlier ones: the later file wins.
    for (int i = 0; i < 700; ++i) {
        const Bytes bytes = sized(i);
        data.add("F" + std::to_string(i % 600), "BIN", bytes);
        out += line(file_name(i % 600), bytes.size());
        expected[file_name(i % 600)] = bytes;
    }
    // Old files, one in another case, which the new one replaces.
    const std::map<std::string, Bytes> old_files{{"F5.BIN", plain_data(9)}, {"f7.bin", plain_data(11)}};
    const Outcome o = agreed(data, old_files);
    EXPECT_EQ(o.run.status, 0) << o.run.err;
    EXPECT_EQ(o.run.err, "");
    EXPECT_EQ(o.run.out, out);
    EXPECT_TRUE(o.files == expected) << o.files.size() << " files";
}

// A failure stops the run at its entry: the files before it stand whole,
// nothing after it is named or shown, and no temporary file is left.
TEST(OrderedFiles, AFailureAmongFilesWrittenAheadStopsAtItsEntry) {
    struct Case {
        const char* what;
        std::string limits;
        void (*add_failing)(DataFileWriter&);
        std::string err_ends;
    } cases[] = {
        // Over the file size limit (32 blocks of 512 bytes): the write fails, short.
        {"a write fails", "ulimit -f 32; ",
         [](DataFileWriter& d) { d.add("F150", "BIN", plain_data(20000)); }, "F150.BIN: write (20000)\n"},
        // The record's data lies beyond the end of the data file.
        {"a load fails", "", [](DataFileWriter& d) { d.add_raw("F150", "BIN", 1 << 30, 100); }, "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataFileWriter data;
        data.add("PAL", "PAL", palette_block());
        std::string out = line("PAL.PAL", 8194);
        std::map<std::string, Bytes> before{{"PAL.PAL", palette_block()}};
        for (int i = 0; i < 150; ++i) {
            data.add("F" + std::to_string(i), "BIN", sized(i));
            out += line(file_name(i), sized(i).size());
            before[file_name(i)] = sized(i);
        }
        c.add_failing(data);
        for (int i = 151; i < 300; ++i) data.add("F" + std::to_string(i), "BIN", sized(i));

        const Outcome o = agreed(data, {}, c.limits);
        EXPECT_EQ(o.run.status, 1);
        ASSERT_GE(o.run.err.size(), c.err_ends.size());
        EXPECT_EQ(o.run.err.substr(o.run.err.size() - c.err_ends.size()), c.err_ends) << o.run.err;
        EXPECT_EQ(o.run.err.find('\n'), o.run.err.size() - 1) << o.run.err;
        // The failing entry's progress line comes when its write fails, not
        // when its load does.
        if (c.limits.empty())
            EXPECT_EQ(o.run.out, out);
        else
            EXPECT_EQ(o.run.out, out + line("F150.BIN", 20000));
        EXPECT_TRUE(o.files == before) << o.files.size() << " files";
    }
}

}  // namespace
}  // namespace varnex::test
