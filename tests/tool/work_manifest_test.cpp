/*
 * Checks that a work manifest survives being written as JSON and parsed again, that broken
 * manifests are refused with a telling reason, and that name patterns match by character. The
 * round trip builds a Manifest in memory, passes it through manifest_json() and parse_manifest(),
 * and compares the parts. The refusal cases go to the parser as raw text, and the pattern cases
 * call glob_matches() directly in both text modes.
 */
#include "pack/work_manifest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tool/name_glob.h"

namespace varnex {
namespace {

// Compares field by field, so a field added to ManifestEntry must be added here too, or the round
// trip would not notice its loss.
bool same(const ManifestEntry& a, const ManifestEntry& b) {
    return a.record == b.record && a.name == b.name && a.result == b.result && a.size == b.size &&
           a.sha256 == b.sha256 && a.error == b.error && a.left_out == b.left_out && a.replaced_by == b.replaced_by;
}

TEST(WorkManifest, ReadsBackWhatItWritesWithNamesOfAnyBytes) {
    Manifest m;
    m.text = TextMode::utf8;
    ManifestContainer c;
    c.folder = "\x83\x65\x83X\xFF.BGK";  // no UTF-8 reading keeps these bytes
    c.mode = ManifestMode::gr;
    c.base = {{"CTRL.AGK", "/games/a\xFF/CTRL.AGK", 1234, std::string(64, 'a')},
              {c.folder, "/games/GR.BGK", 0, std::string(64, 'b')}};
    c.included = std::vector<std::string>{"*.SGD", "A?"};
    // The three entries differ in which optional fields they fill: one written with size and
    // digest, one damaged without even a name, and one left out, whose name holds a double-byte
    // blank and a control byte.
    ManifestEntry written{3, std::string("BGRF003.SGD"), "sg_image", 640, std::string(64, 'c'), std::nullopt, false, std::nullopt};
    ManifestEntry damaged{4, std::nullopt, "damaged", std::nullopt, std::nullopt, std::string("the data runs out"), false, std::nullopt};
    ManifestEntry left{5, std::string("\x81\x40\x01name"), "stored", std::nullopt, std::nullopt,
                       std::string("left out"), true, std::nullopt};
    written.replaced_by = 9;
    c.entries = {written, damaged, left};
    // The second container has neither a pattern list nor entries, so the absent and empty forms
    // go through the round trip as well.
    m.containers = {c, ManifestContainer{"MAIN.DAT", ManifestMode::data, c.base, std::nullopt, {}}};

    Manifest back;
    std::string why;
    // Stops the test on failure, since the lines below index into what was parsed.
    ASSERT_TRUE(parse_manifest(manifest_json(m), back, why)) << why;
    EXPECT_EQ(back.text, TextMode::utf8);
    ASSERT_EQ(back.containers.size(), 2u);
    const ManifestContainer& b = back.containers[0];
    EXPECT_EQ(b.folder, c.folder);
    EXPECT_EQ(b.mode, ManifestMode::gr);
    ASSERT_EQ(b.base.size(), 2u);
    EXPECT_EQ(b.base[0].path, c.base[0].path);
    EXPECT_EQ(b.base[1].name, c.folder);
    EXPECT_EQ(b.base[0].size, 1234);
    EXPECT_EQ(b.included, c.included);
    ASSERT_EQ(b.entries.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(same(b.entries[i], c.entries[i])) << i;
    EXPECT_EQ(back.containers[1].mode, ManifestMode::data);
    // A list that was never given must come back as absent, not as an empty list.
    EXPECT_FALSE(back.containers[1].included);
}

TEST(WorkManifest, RefusesWhatIsNoManifestWithTheReason) {
    // Each text is paired with a part of the expected reason. Later cases get further into the
    // parser, and some lack more than one thing: the folder 2e2e, which is "..", has no base
    // either, yet its name must be what is reported. Likewise 2e2e2f41 spells "../A" and is
    // refused before the empty second file.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "parse error"},
        {R"({"format": "varnex-work 2", "text_mode": "bytes", "containers": []})", "no \"varnex-work 1\""},
        {R"({"format": "varnex-work 1", "text_mode": "bytes"})", "no \"containers\""},
        {R"({"format": "varnex-work 1", "text_mode": "bytes", "containers": [{"folder_hex": "4x"}]})",
         "no hexadecimal"},
        {R"({"format": "varnex-work 1", "text_mode": "bytes", "containers": [{"folder_hex": "41", "mode": "pair",
            "base": []}]})",
         "no list of two files"},
        // Names that would lead pack out of WORK or OUTDIR.
        {R"({"format": "varnex-work 1", "text_mode": "bytes", "containers": [{"folder_hex": "2e2e", "mode": "pair"}]})",
         "no plain file name"},
        {R"({"format": "varnex-work 1", "text_mode": "bytes", "containers": [{"folder_hex": "41", "mode": "pair",
            "base": [{"name_hex": "2e2e2f41", "path_hex": "41", "size": 1, "sha256": ""}, {}]}]})",
         "no plain file name"},
    };
    for (const auto& [text, reason] : cases) {
        Manifest m;
        std::string why;
        EXPECT_FALSE(parse_manifest(text, m, why)) << text;
        EXPECT_NE(why.find(reason), std::string::npos) << why;
    }
}

TEST(NameGlob, MatchesCharactersWithoutRegardToCase) {
    struct Case {
        const char* pattern;
        const char* name;
        TextMode mode;
        bool matches;
    };
    // In "*a*b*c" against "xxaxxbxxcxc" the first c is not at the end, so the matcher must go on
    // to a later one; with a final d no choice works. The bytes 45 and 65 are E and e when they
    // stand alone, so folding byte by byte would wrongly match the double-byte case. E3 83 86 is a
    // single character in UTF-8, hence one '?' and not two.
    const std::vector<Case> cases = {
        {"*.sgd", "BSTAF001.SGD", TextMode::bytes, true},
        {"*.SGD", "BSTAF001.KT2", TextMode::bytes, false},
        {"B?TA*", "bsta", TextMode::bytes, true},
        {"*a*b*c", "xxaxxbxxcxc", TextMode::bytes, true},
        {"*a*b*c", "xxaxxbxxcxd", TextMode::bytes, false},
        {"", "", TextMode::bytes, true},
        {"?", "", TextMode::bytes, false},
        // One double-byte character is one '?'; its second byte, which looks
        // like a letter, is not folded.
        {"?.TXT", "\x83\x65.TXT", TextMode::bytes, true},
        {"\x83\x45*", "\x83\x65.TXT", TextMode::bytes, false},
        {"?.txt", "\xE3\x83\x86.TXT", TextMode::utf8, true},
        {"??.txt", "\xE3\x83\x86.TXT", TextMode::utf8, false},
    };
    for (const Case& c : cases) EXPECT_EQ(glob_matches(c.pattern, c.name, c.mode), c.matches) << c.pattern << " " << c.name;
}

}  // namespace
}  // namespace varnex
