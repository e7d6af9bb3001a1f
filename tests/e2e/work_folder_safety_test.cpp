// The work folder tried as a hostile user would, through the real programs:
// another program working in the same folder at the same moment, at an
// exact system call of the one under test.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/formats.h"
#include "support/scratch.h"

namespace varnex::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

void write_data_file(const ScratchDir& dir) {
    fs::create_directories(dir / "base");
    DataFileWriter data;
    data.add("PAL", "BIN", palette_block(2));
    data.add("README", "TXT", bytes_of("the castle gate"));
    data.write(dir / "base/MAIN.DAT", dir / "base/MAIN.IDX");
}

std::vector<std::string> acting_at(const std::string& at) {
    return {"LD_PRELOAD=" VARNEX_ACT_AT_LIBRARY, "ASAN_OPTIONS=verify_asan_link_order=0", "VARNEX_ACT_AT=" + at};
}

// Fault: two unpacks into one work folder at once each found no manifest
// at the start; the one that ended last replaced the other's manifest, and
// both exited 0, so the first one's folders were pinned by nothing. Here
// the other unpack's manifest appears just before this one's is flushed
// (the only file unpack syncs).
TEST(WorkFolderSafety, UnpackNeverReplacesAManifestWrittenMeanwhile) {
    ScratchDir dir;
    write_data_file(dir);
    const RunResult r = run_tool({"unpack", "base/MAIN.DAT", "-o", "work"}, dir.path(),
                                 acting_at("fsync:1:plant=" + dir / "work/varnex-work.json"));
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(read_file(dir / "work/varnex-work.json"), bytes_of("planted\n"));
    EXPECT_THAT(r.err, HasSubstr("work/varnex-work.json: another unpack wrote a manifest here while this one ran"));
    EXPECT_THAT(r.out, Not(HasSubstr("containers unpacked")));
    for (const auto& e : fs::directory_iterator(dir / "work"))
        EXPECT_NE(e.path().filename().string().rfind(".varnex-", 0), 0u) << e.path();
}

}  // namespace
}  // namespace varnex::test
