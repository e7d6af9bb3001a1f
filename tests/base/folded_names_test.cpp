#include "base/folded_names.h"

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

TEST(FoldedNames, FindsEverySpellingItHoldsThroughGrowthAndRemoval) {
    FoldedNameSet set;
    EXPECT_EQ(set.find("x"), std::nullopt);
    for (int i = 0; i < 5000; ++i) set.add("NAME" + std::to_string(i));
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(set.find("name" + std::to_string(i)), "NAME" + std::to_string(i)) << i;
    for (int i = 0; i < 5000; i += 2) set.remove("NAME" + std::to_string(i));
    for (int i = 1; i < 5000; i += 2) ASSERT_EQ(set.find("Name" + std::to_string(i)), "NAME" + std::to_string(i)) << i;
    for (int i = 0; i < 5000; i += 2) ASSERT_EQ(set.find("NAME" + std::to_string(i)), std::nullopt) << i;
}

TEST(FoldedNames, TwoSpellingsOfOneNameAreKeptApart) {
    FoldedNameSet set;
    set.add("readme.txt");
    set.add("README.TXT");
    EXPECT_EQ(set.find("ReadMe.Txt"), "README.TXT");  // the smallest spelling
    EXPECT_TRUE(set.contains("readme.txt"));
    EXPECT_FALSE(set.contains("ReadMe.Txt"));
    set.remove("readme.TXT");                         // no such spelling: nothing goes
    set.remove("README.TXT");
    EXPECT_EQ(set.find("ReadMe.Txt"), "readme.txt");
    set.remove("readme.txt");
    EXPECT_EQ(set.find("readme.txt"), std::nullopt);
    // The second byte of a double-byte character is no letter.
    set.add("\x83\x65.SGD");
    EXPECT_EQ(set.find("\x83\x45.sgd"), std::nullopt);
    EXPECT_EQ(set.find("\x83\x65.sgd"), "\x83\x65.SGD");
}

}  // namespace
}  // namespace varnex
