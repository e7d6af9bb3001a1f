#include "platform/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/hex_text.h"
#include "platform/charset.h"

namespace varnex {
namespace {

TEST(Text, NamesFromDataShownInEachMode) {
    struct Case {
        std::string dos;
        std::string bytes;
        std::string utf8;
    } cases[] = {
        {"BSTAF007.SGD", "BSTAF007.SGD", "BSTAF007.SGD"},
        {"\x83\x5C\x81\x5B\x83\x58", "\x83\x5C\x81\x5B\x83\x58", "ソース"},  // 0x5C as a second byte
        {"a\\~", "a\\~", "a\\~"},     // CP932: backslash and tilde, not yen and overline
        {"\xB1\xB2", "\xB1\xB2", "ｱｲ"},  // half-width katakana, one column each
        {"A\x1B[2J\x7F", "A?[2J?", "A?[2J?"},
        {"\x83\x80\x83", "\x83\x80?", "ム?"},  // a lead byte alone at the end: C1 in bytes mode
        {"\x80\xA0\xFD", "?\xA0\xFD", "???"},  // bytes that are no character, or a C1 control
        {"\x9B" "31m", "?31m", "?31m"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shown_name(c.dos, TextMode::bytes), c.bytes) << c.dos;
        EXPECT_EQ(shown_name(c.dos, TextMode::utf8), c.utf8) << c.dos;
    }
}

// A name of ASCII bytes is taken as it stands: the converter agrees, byte
// for byte, control characters included.
TEST(Text, AsciiNamesReadAsTheConverterReadsThem) {
    std::string all;
    for (int c = 1; c < 0x80; ++c) {
        const std::string one(1, static_cast<char>(c));
        EXPECT_EQ(utf8_text(one), cp932_char_to_utf8(one).value_or("none")) << c;
        all += one;
    }
    EXPECT_EQ(utf8_text(all), all);
}

TEST(Text, HostNamesAreConvertedOnlyWhenTheWholeNameConverts) {
    EXPECT_EQ(host_name("\x83\x5C.TXT", TextMode::utf8), "ソ.TXT");
    EXPECT_EQ(host_name("\x83\x5C.TXT", TextMode::bytes), "\x83\x5C.TXT");
    EXPECT_EQ(host_name("\x83\x80\x83.BIN", TextMode::utf8), "\x83\x80\x83.BIN");
}

// A command-line word for a UTF-8 document: read as the mode reads it, and
// kept whole or not.
TEST(Text, WordsBecomeUtf8AsTheModeReadsThem) {
    struct Case {
        std::string word;
        TextMode mode;
        std::string utf8;
        bool exact;
    } cases[] = {
        {"\x83\x51\x81\x5B\x83\x80.DAT", TextMode::bytes, "ゲーム.DAT", true},
        {"\x83\x51\x81\x5B\x83\x80.DAT", TextMode::utf8, "\uFFFDQ\uFFFD[\uFFFD\uFFFD.DAT", false},
        {"ゲーム.DAT", TextMode::utf8, "ゲーム.DAT", true},
        {"\x1B]0;x\x07", TextMode::utf8, "\x1B]0;x\x07", true},  // controls stay: JSON escapes them
        {"\x1B]0;x\x07", TextMode::bytes, "\x1B]0;x\x07", true},
        {"A\x83", TextMode::bytes, "A\uFFFD", false},  // a lead byte alone
        {"\xED\x40", TextMode::bytes, "纊", false},  // an NEC code whose character CP932 writes as FA 5C
        {"", TextMode::utf8, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.word));
        EXPECT_EQ(utf8_of_text(c.word, c.mode), c.utf8);
        EXPECT_EQ(utf8_of_text_is_exact(c.word, c.mode), c.exact);
    }
}

// Every name of one or two bytes, through its host file name and back: the
// way back finds a name with that same host file name, and that is the name
// itself unless CP932 spells its character twice (the NEC and IBM rows), when
// it is the spelling the conversion to CP932 gives.
TEST(Text, EveryOneAndTwoByteNameComesBackFromItsHostFileName) {
    std::vector<std::string> names;
    for (int a = 0; a < 256; ++a) {
        names.push_back(std::string(1, static_cast<char>(a)));
        for (int b = 0; b < 256; ++b) names.push_back({static_cast<char>(a), static_cast<char>(b)});
    }
    for (const TextMode mode : {TextMode::bytes, TextMode::utf8}) {
        std::vector<std::string> wrong;
        for (const std::string& name : names) {
            const std::string host = host_name(name, mode);
            const std::optional<std::string> back = dos_name_of(host, mode);
            const bool same_file = back && host_name(*back, mode) == host;
            const bool respelled = back && *back != name;
            if (!same_file || (respelled && (mode == TextMode::bytes || utf8_to_cp932(host) != back)))
                wrong.push_back(hex_text(name) + (back ? " -> " + hex_text(*back) : " -> none"));
        }
        EXPECT_TRUE(wrong.empty()) << (mode == TextMode::bytes ? "bytes" : "UTF-8") << " mode: " << wrong.size()
                                   << " names, the first " << wrong.front();
    }
}

}  // namespace
}  // namespace varnex
