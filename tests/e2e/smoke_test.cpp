/*
 * Runs varnex once on a small archive pair built in a scratch directory: the Q entry must come out
 * byte for byte as stored, the F entry expanded to the image it was encoded from, and standard
 * error empty.
 */
#include <gtest/gtest.h>

#include "support/formats.h"
#include "support/scratch.h"

namespace varnex::test {
namespace {

TEST(Smoke, ArchivePairConvertsStoredAndTypeF) {
    ScratchDir dir;
    ArchiveWriter control;
    control.add('X', plain_data(100));
    control.add('P', palette_block());
    control.write(dir / "CG.AGK");

    const Bytes image = sg_image(40, 100, 640);
    ArchiveWriter conv;
    conv.add('Q', plain_data(300));
    conv.add('F', encode_type_f(image));
    conv.write(dir / "STAGE.BGK");

    const RunResult r = run_varnex({"CG.AGK", "STAGE.BGK"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(dir / "BSTAQ000"), plain_data(300));
    EXPECT_EQ(read_file(dir / "BSTAF001.SGD"), image);
}

}  // namespace
}  // namespace varnex::test
