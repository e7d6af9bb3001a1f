// What pack reads before it proves anything: the base containers, each as
// varnex reads it, and the regular files of the directory, without waiting
// on anything else found there.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include "fixture.h"

namespace varnex::test {
namespace {

namespace fs = std::filesystem;

// Files: BSTAQ000, BSTAQ001.
void write_pair(const PackFixture& f) {
    ArchiveWriter control;
    control.add('P', palette_block(3));
    control.write(f.base("CG.AGK"));
    ArchiveWriter conv;
    conv.add('Q', plain_data(300));
    conv.add('Q', plain_data(5000, 2));
    conv.write(f.base("STAGE.BGK"));
}

// The line and the status of each failure stay those of reading the
// container as a stream, whatever pack reads it through.
TEST(PackInputs, BaseThatCannotBeReadIsNamedWithTheReason) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> put;
        std::string reason;
    } cases[] = {
        {"missing", [](const std::string& p) { fs::remove(p); }, std::strerror(ENOENT)},
#ifndef _WIN32
        {"directory",
         [](const std::string& p) {
             fs::remove(p);
             fs::create_directory(p);
         },
         "the file cannot be read whole"},
        {"fifo",
         [](const std::string& p) {
             fs::remove(p);
             ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
         },
         std::strerror(ESPIPE)},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PackFixture f;
        write_pair(f);
        ASSERT_TRUE(f.convert({"CG.AGK", "STAGE.BGK"}));
        c.put(f.base("STAGE.BGK"));
        const PackRun r = f.pack();
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "varnex-tool: " + f.base("STAGE.BGK") + ": " + c.reason + "\n");
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(f.output().empty());
    }
}

#ifndef _WIN32
// A FIFO in the place of a record's file is no file of the directory: the
// record is kept as the base has it, and pack never waits for a writer.
TEST(PackInputs, FifoInTheDirectoryIsLeftOut) {
    PackFixture f;
    write_pair(f);
    ASSERT_TRUE(f.convert({"CG.AGK", "STAGE.BGK"}));
    f.remove("BSTAQ001");
    ASSERT_EQ(::mkfifo(f.file("BSTAQ001").c_str(), 0600), 0);
    const PackRun r = f.pack();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("1 unchanged, 0 changed, 0 added, 1 kept"), std::string::npos) << r.out;
    EXPECT_EQ(f.output().at("STAGE.BGK"), read_file(f.base("STAGE.BGK")));
}
#endif

}  // namespace
}  // namespace varnex::test
