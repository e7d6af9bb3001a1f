#include "tool/unpack.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/formats.h"
#include "support/scratch.h"

namespace varnex::test {
namespace {

struct Unpacked {
    int status = 0;
    std::string out;
    std::string err;
};

Unpacked unpack_into(const ScratchDir& dir, const std::string& work, int64_t held_tables) {
    UnpackOptions options;
    options.containers = {{dir / "STAGE.BGK", dir / "CG.AGK"}, {dir / "MAIN.DAT", std::nullopt},
                          {dir / "GR.BGK", dir / "CTRL.AGK"}};
    options.work = dir / work;
    options.jobs = 2;
    options.held_tables = held_tables;
    std::ostringstream out;
    std::ostringstream err;
    Unpacked u;
    u.status = run_unpack(options, out, err);
    u.out = out.str().substr(0, out.str().rfind(dir / work));
    u.err = err.str();
    return u;
}

// Containers opened ahead keep their tables for their walk unless they
// would hold too much at once; then each reads them again: the same files,
// manifest, lines and status either way.
TEST(Unpack, TablesReadAgainForTheWalkGiveWhatTablesKeptGive) {
    ScratchDir dir;
    ArchiveWriter control;
    control.add('X', plain_data(50));
    control.add('P', palette_block(2));
    control.write(dir / "CG.AGK");
    ArchiveWriter conv;
    conv.add('F', greedy_type_f(sg_image(40, 100, 640)));
    const int bad = conv.add('Q', plain_data(10));
    conv.set_record(bad, 0, 0xFFFF00, 'Q', 100);  // past the end of the archive
    conv.add('Q', plain_data(200, 5));
    conv.write(dir / "STAGE.BGK");
    SharedPairWriter shared;
    shared.add_control('P', palette_block(3));
    shared.add_conversion('F', greedy_type_f(sg_image(40, 100, 800)));
    shared.write(dir / "CTRL.AGK", dir / "GR.BGK");
    DataFileWriter data;
    data.add("COLORS", "PAL", palette_block(2));
    data.add("readme", "txt", bytes_of("hello"));
    data.write(dir / "MAIN.DAT", dir / "MAIN.IDX");

    const Unpacked kept = unpack_into(dir, "kept", int64_t{256} << 20);
    const Unpacked again = unpack_into(dir, "again", 0);
    EXPECT_EQ(kept.status, 1) << kept.err;  // the damaged record
    EXPECT_EQ(again.status, kept.status);
    EXPECT_EQ(again.err, kept.err);
    EXPECT_EQ(again.out, kept.out);
    EXPECT_NE(kept.out.find("STAGE.BGK: 2 written"), std::string::npos) << kept.out;
    // Every folder and file alike, the manifest among them.
    const std::vector<std::string> tree = dir.tree();
    std::vector<std::string> kept_tree;
    std::vector<std::string> again_tree;
    for (const std::string& name : tree) {
        if (name.rfind("kept/", 0) == 0) kept_tree.push_back(name.substr(5));
        if (name.rfind("again/", 0) == 0) again_tree.push_back(name.substr(6));
    }
    EXPECT_EQ(again_tree, kept_tree);
    // The folder itself, three container folders, five files, the manifest.
    EXPECT_EQ(kept_tree.size(), 10u) << testing::PrintToString(kept_tree);
    for (const std::string& name : kept_tree) {
        if (std::filesystem::is_directory(dir / ("kept/" + name))) continue;
        EXPECT_EQ(read_file(dir / ("again/" + name)), read_file(dir / ("kept/" + name))) << name;
    }
}

}  // namespace
}  // namespace varnex::test
