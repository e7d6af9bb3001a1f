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
    f.write_control();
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
// Under an entry's name stands only a regular file (or a link to one beside
// it): anything else is refused with what it is, and pack never waits on a
// FIFO for a writer.
TEST(PackInputs, NoFileUnderAnEntryNameIsRefusedWithWhatItIs) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> put;
        std::string reason;
    } cases[] = {
        {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "it is no regular file (a FIFO, a socket or a device)"},
        {"directory", [](const std::string& p) { fs::create_directory(p); }, "it is a directory, not a file"},
        {"dangling link", [](const std::string& p) { fs::create_symlink("nowhere", p); },
         "it is a symbolic link to nothing"},
        {"link out of the directory", [](const std::string& p) { fs::create_symlink("../BASE/STAGE.BGK", p); },
         "it is a symbolic link that leads out of the directory, which pack does not follow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PackFixture f;
        write_pair(f);
        ASSERT_TRUE(f.convert({"CG.AGK", "STAGE.BGK"}));
        f.remove("BSTAQ001");
        c.put(f.file("BSTAQ001"));
        const PackRun r = f.pack();
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("varnex-tool: BSTAQ001: " + c.reason + "\n"), std::string::npos) << r.err;
        EXPECT_TRUE(f.output().empty());
    }
}

// A link to a file beside it in the directory is read as that file.
TEST(PackInputs, LinkInsideTheDirectoryIsItsFile) {
    PackFixture f;
    write_pair(f);
    ASSERT_TRUE(f.convert({"CG.AGK", "STAGE.BGK"}));
    fs::rename(f.file("BSTAQ001"), f.file("kept.bin"));
    fs::create_symlink("kept.bin", f.file("BSTAQ001"));
    const PackRun r = f.pack();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("2 unchanged, 0 changed, 0 added, 0 kept (not in the directory), 1 ignored"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(f.output().at("STAGE.BGK"), read_file(f.base("STAGE.BGK")));
}
#endif

// A file whose name cannot be an entry name of the archive is left out with
// a warning line and counted in the summary; the rest is packed.
TEST(PackInputs, FilesThatCannotBeEntriesAreIgnoredWithAWarning) {
    PackFixture f;
    write_pair(f);
    ASSERT_TRUE(f.convert({"CG.AGK", "STAGE.BGK"}));
    f.write("notes.txt", plain_data(10));
    f.write("BSTAQ000.bak", f.read("BSTAQ000"));
    f.write("BSTAQ0001", plain_data(10));
    fs::create_directory(f.file("old"));
    const PackRun r = f.pack();
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* name : {"notes.txt", "BSTAQ000.bak", "BSTAQ0001", "old"})
        EXPECT_NE(r.err.find(std::string("varnex-tool: ") + name + ": ignored: it cannot be an entry name of STAGE.BGK: BSTA, a kind byte and a 3-digit record number"),
                  std::string::npos)
            << r.err;
    EXPECT_NE(r.out.find("2 unchanged, 0 changed, 0 added, 0 kept (not in the directory), 4 ignored"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(f.output().at("STAGE.BGK"), read_file(f.base("STAGE.BGK")));
}

}  // namespace
}  // namespace varnex::test
