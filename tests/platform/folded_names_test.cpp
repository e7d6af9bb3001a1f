#include "platform/folded_names.h"

#include <gtest/gtest.h>

#include <string>

namespace varnex {
namespace {

TEST(FoldedNames, FoldsSingleByteLettersOnly) {
    EXPECT_EQ(fold_name("BSTAF007.SGD"), "bstaf007.sgd");
    // テ (0x83 0x65) and ウ (0x83 0x45) differ in a second byte that looks
    // like a letter; they stay apart.
    EXPECT_EQ(fold_name("\x83\x65"), "\x83\x65");
    EXPECT_NE(fold_name("\x83\x45"), fold_name("\x83\x65"));
    EXPECT_EQ(fold_name("\x83\x45" "A"), "\x83\x45" "a");
}

TEST(FoldedNames, AnswersForEveryNameItHoldsThroughGrowthAndRemoval) {
    FoldedNameSet set;
    EXPECT_FALSE(set.may_contain("x"));
    for (int i = 0; i < 5000; ++i) set.add("NAME" + std::to_string(i));
    for (int i = 0; i < 5000; ++i) ASSERT_TRUE(set.may_contain("name" + std::to_string(i))) << i;
    for (int i = 0; i < 5000; i += 2) set.remove("NAME" + std::to_string(i));
    for (int i = 1; i < 5000; i += 2) ASSERT_TRUE(set.may_contain("Name" + std::to_string(i))) << i;
    int false_positives = 0;
    for (int i = 0; i < 5000; i += 2) false_positives += set.may_contain("NAME" + std::to_string(i));
    EXPECT_LT(false_positives, 5);  // 32-bit hashes: a clash is rare, and confirmed on disk anyway
}

TEST(FoldedNames, TwoSpellingsOfOneNameAreCountedApart) {
    FoldedNameSet set;
    set.add("readme.txt");
    set.add("README.TXT");
    set.remove("readme.txt");
    EXPECT_TRUE(set.may_contain("ReadMe.Txt"));
    set.remove("README.TXT");
    EXPECT_FALSE(set.may_contain("readme.txt"));
}

}  // namespace
}  // namespace varnex
