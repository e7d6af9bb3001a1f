// The write side of the containers held against their read side: each
// record written reads back as it was written, and each output name reads
// back into its record.
#include <gtest/gtest.h>

#include "containers/archive.h"
#include "containers/archive_names.h"
#include "containers/archive_records.h"
#include "containers/data_file.h"
#include "containers/index_records.h"

namespace varnex {
namespace {

TEST(DirectoryRecords, ReadBackAsWrittenWithinTheirFields) {
    uint8_t directory[kDirEntrySize * 4] = {};
    // The limit itself must fit in both fields. 0x123456 and 0xABCDEF have three different bytes
    // each, so a swapped or lost byte would show.
    const DirEntry entries[] = {{0, 0, 'F', 0}, {1, 2048, 'E', 300}, {25, kMaxArchiveField, 'Q', kMaxArchiveField},
                                {240, 0x123456, 0x9B, 0xABCDEF}};
    for (int32_t i = 0; i < 4; ++i) {
        ASSERT_TRUE(fits_dir_entry(entries[i]));
        put_dir_entry(directory, i, entries[i]);
    }
    // Read back after all four are written, so a record that spilled into its neighbour would
    // show.
    for (int32_t i = 0; i < 4; ++i) {
        const DirEntry got = dir_entry_at(directory, i);
        EXPECT_EQ(got.group, entries[i].group);
        EXPECT_EQ(got.offset, entries[i].offset);
        EXPECT_EQ(got.kind, entries[i].kind);
        EXPECT_EQ(got.stored_size, entries[i].stored_size);
    }
    EXPECT_FALSE(fits_dir_entry({0, kMaxArchiveField + 1, 'Q', 1}));
    EXPECT_FALSE(fits_dir_entry({0, 0, 'Q', kMaxArchiveField + 1}));
}

TEST(IndexRecords, NamesThatFitReadBackWholeAndOthersAreRefused) {
    struct Case {
        std::string file;
        // A name is split at its last dot, so "A.B.TXT" is "A.B" and "TXT", and the fields take 21
        // and 3 bytes. Names that would not read back the same are refused: a space or zero byte
        // ends a field early, and "A." would come back as "A".
        bool fits;
    } cases[] = {
        {"README.TXT", true},     {"NOEXT", true},          {".TXT", true},  {"A.B.TXT", true},
        {"readme.txt", true},     {std::string(21, 'N') + ".ABC", true},
        {std::string(22, 'N'), false}, {"A.LONG", false},   {"A.", false},   {"MY MAP.TXT", false},
        {std::string("A\0B.TXT", 7), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::optional<IndexName> fields = index_name_of(c.file);
        ASSERT_EQ(fields.has_value(), c.fits);
        if (!fields) continue;
        uint8_t table[kIdxEntrySize];
        put_index_entry(table, *fields, 1234567, 89);
        std::string name;
        std::string ext;
        index_entry_name(table, 0, name, ext);
        EXPECT_EQ(name + ext, c.file);
        EXPECT_EQ(index_entry_offset(table, 0), 1234567);
        EXPECT_EQ(index_entry_stored_size(table, 0), 89);
        // Rewrites the offset and size in place; the name fields beside them must stay as they
        // are.
        put_index_place(table, 7, 8);
        index_entry_name(table, 0, name, ext);
        EXPECT_EQ(name + ext, c.file);
        EXPECT_EQ(index_entry_offset(table, 0), 7);
    }
}

TEST(ArchiveNames, EveryOutputNameReadsBackIntoItsRecord) {
    // The letter of a group is its number's inverse, but where the letter
    // is a lower-case one, which the number upper-cases.
    for (int group = 0; group < 256; ++group) {
        // Groups 32 to 57 give 'a' to 'z'. Group 32 gives 'a', which is read as 'A', number 0,
        // hence 32 - 32.
        const bool lower = group + 65 >= 'a' && group + 65 <= 'z';
        EXPECT_EQ(group_number(group_letter(static_cast<uint8_t>(group))), lower ? group - 32 : group) << group;
    }
    // Gives names like BSTAQ006: the stem, the kind as one character, then the index as three
    // digits, with .SGD added for an SG image.
    const PairNames names = *pair_names("C:\\DATA\\STAGE.BGK");
    for (const EntryResult result : {EntryResult::stored, EntryResult::sg_image, EntryResult::sprite_set}) {
        // Steps of 7 try 37 kinds from 1 to 253, among them 78 ('N'), 92 (a backslash) and 99
        // ('c'), which must come back in lower case.
        for (int kind = 1; kind < 256; kind += 7) {
            for (const int32_t index : {0, 7, 255}) {
                const std::string name = archive_output_name(names, static_cast<uint8_t>(kind), index, result);
                const std::optional<ArchiveName> parsed = parse_archive_output_name(names, name);
                ASSERT_TRUE(parsed) << name;
                EXPECT_EQ(parsed->kind, kind);
                EXPECT_EQ(parsed->index, index);
                EXPECT_EQ(parsed->result, result);
                EXPECT_TRUE(parsed->exact_case);
            }
        }
    }
    // Typed by hand: in another case only when asked; never another shape.
    EXPECT_FALSE(parse_archive_output_name(names, "bstaq006"));
    const std::optional<ArchiveName> folded = parse_archive_output_name(names, "bstaQ006.sgd", true);
    ASSERT_TRUE(folded);
    EXPECT_FALSE(folded->exact_case);
    EXPECT_EQ(folded->index, 6);
    EXPECT_EQ(folded->result, EntryResult::sg_image);
    // Folding is on, so these fail by shape and not by case: two digits, four digits, an unknown
    // extension, a wrong stem, a letter among the digits and an extension that is too long.
    for (const char* other : {"BSTAQ06", "BSTAQ0006", "BSTAQ006.BAK", "ASTAQ006", "BSTAQ0X6", "BSTAQ006.SGDX"})
        EXPECT_FALSE(parse_archive_output_name(names, other, true)) << other;
}

TEST(FrameListKinds, AreEAndMAndNUnlessTheDirectoryIsShared) {
    for (int kind = 0; kind < 256; ++kind) {
        // 'N' drops out when the second argument is true; 'E' and 'M' hold a list either way.
        const bool framed = kind == 'E' || kind == 'M' || kind == 'N';
        EXPECT_EQ(kind_holds_frame_list(static_cast<uint8_t>(kind), false), framed);
        EXPECT_EQ(kind_holds_frame_list(static_cast<uint8_t>(kind), true), framed && kind != 'N');
    }
}

}  // namespace
}  // namespace varnex
