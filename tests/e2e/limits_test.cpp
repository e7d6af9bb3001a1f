// The largest containers the formats allow, converted within the memory
// budget: a full 16 MiB archive of 256 entries, an index table of 65,536
// records, and type F streams that expand to exactly the decoders' block
// and to one byte more.
#include <gtest/gtest.h>

#include "base/heap.h"
#include "containers/archive.h"
#include "decoders/capacity.h"
#include "decoders/sprite_set.h"
#include "diagnostics/messages.h"
#include "support/formats.h"
#include "support/scratch.h"

namespace varnex::test {
namespace {

// The decoders' block in an archive-pair run: the budget less the reserve,
// the conversion archive's directory and the palette block held meanwhile.
constexpr int32_t kPairCapacity = static_cast<int32_t>(kHeapBudget) - kDecoderReserve - 2048 - kPaletteBlockSize;

void write_control(const ScratchDir& dir) {
    ArchiveWriter control;
    control.add('P', palette_block());
    control.write(dir / "CG.AGK");
}

TEST(Limits, FullArchiveOf256EntriesIsConverted) {
    ScratchDir dir;
    write_control(dir);
    // 256 entries that fill the 24-bit offset range after the directory.
    const size_t each = (16u * 1024 * 1024 - 2048) / 256;
    ArchiveWriter conv;
    std::string out;
    for (int i = 0; i < 256; ++i) {
        conv.add('D', plain_data(each, static_cast<uint8_t>(i)));
        char line[64];
        std::snprintf(line, sizeof line, "BBIGD%03d        %zu\n", i, each);
        out += line;
    }
    const Bytes archive = conv.bytes();
    ASSERT_EQ(archive.size(), 16u * 1024 * 1024);
    write_file(dir / "BIG.BGK", archive);

    const RunResult r = run_varnex({"CG.AGK", "BIG.BGK"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, out);
    EXPECT_EQ(read_file(dir / "BBIGD000"), plain_data(each, 0));
    EXPECT_EQ(read_file(dir / "BBIGD255"), plain_data(each, 255));
}

TEST(Limits, IndexTableOf65536RecordsIsConverted) {
    ScratchDir dir;
    DataFileWriter data;
    data.add("PALETTE", "PAL", palette_block());
    for (int i = 1; i < 65536; ++i) data.add("R" + std::to_string(i), "", Bytes{static_cast<uint8_t>(i)});
    data.write(dir / "MAIN.DAT", dir / "MAIN.IDX");
    ASSERT_EQ(data.index_bytes().size(), 65536u * 32);

    const RunResult r = run_varnex({"MAIN.DAT"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 65536);
    EXPECT_NE(r.out.find("R65535          1\n"), std::string::npos);
    EXPECT_EQ(read_file(dir / "R65535"), Bytes{0xFF});
    EXPECT_EQ(read_file(dir / "R256"), Bytes{0});
}

TEST(Limits, TypeFStreamFillsTheWholeBlock) {
    ScratchDir dir;
    write_control(dir);
    ArchiveWriter conv;
    conv.add('F', type_f_run(kPairCapacity, 0x5A));
    conv.write(dir / "HUGE.BGK");

    const RunResult r = run_varnex({"CG.AGK", "HUGE.BGK"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const Bytes out = read_file(dir / "BHUGF000");
    ASSERT_EQ(out.size(), static_cast<size_t>(kPairCapacity));
    EXPECT_EQ(std::count(out.begin(), out.end(), 0x5A), kPairCapacity);
}

TEST(Limits, TypeFStreamOneByteBeyondTheBlockFails) {
    ScratchDir dir;
    write_control(dir);
    ArchiveWriter conv;
    conv.add('Q', plain_data(10));
    conv.add('F', type_f_run(kPairCapacity + 1, 0x5A));
    conv.add('Q', plain_data(20));
    conv.write(dir / "HUGE.BGK");

    const RunResult r = run_varnex({"CG.AGK", "HUGE.BGK"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "BHUGQ000        10\n");
    EXPECT_EQ(r.err, std::string("varnex: ") + msg::expand_capacity.sjis + "\n");
    EXPECT_EQ(dir.tree(), (std::vector<std::string>{"BHUGQ000", "CG.AGK", "HUGE.BGK"}));
}

}  // namespace
}  // namespace varnex::test
