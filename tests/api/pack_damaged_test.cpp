// The library's pack on a base with a damaged entry: it keeps the entry as
// stored, and the rebuilt container opens with the same entries but the
// edited one, the damaged one failing for the same reason.
#include <gtest/gtest.h>

#include "support/formats.h"
#include "varnex/varnex.h"

namespace varnex::test {
namespace {

TEST(LibraryPack, KeepsADamagedEntryAndRebuildsTheRest) {
    ArchiveWriter control;
    control.add('P', palette_block(2));
    ArchiveWriter conv;
    conv.add('Q', plain_data(300));
    conv.add('F', TypeFWriter().literal(1).reference(4, 3).finish());  // reaches before the output
    conv.add('Q', plain_data(200, 5));
    const Container base = Container::open_memory({"CG.AGK", control.bytes()}, {"STAGE.BGK", conv.bytes()});
    ASSERT_FALSE(base.sound());

    const Bytes edited = plain_data(900, 7);
    const PackResult r = base.pack({{"BSTAQ002", edited}});
    ASSERT_TRUE(r.proven()) << (r.failure ? *r.failure : r.refusals.empty() ? "" : r.refusals[0]);
    EXPECT_EQ(r.changed, 1);
    EXPECT_EQ(r.kept, 2);
    const Container result =
        Container::open_memory({"CG.AGK", control.bytes()}, {"STAGE.BGK", r.containers.at("STAGE.BGK")});
    ASSERT_EQ(result.entries().size(), base.entries().size());
    for (size_t i = 0; i < base.entries().size(); ++i) {
        const Entry& was = base.entries()[i];
        const Entry& now = result.entries()[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(now.result, was.result);
        EXPECT_EQ(now.error, was.error);
        if (i == 2) {
            EXPECT_EQ(result.read(now), edited);
        } else {
            EXPECT_EQ(now.offset, was.offset);
            EXPECT_EQ(now.stored_size, was.stored_size);
            if (!was.damaged()) {
                EXPECT_EQ(result.raw(now), base.raw(was));
            }
        }
    }
}

}  // namespace
}  // namespace varnex::test
