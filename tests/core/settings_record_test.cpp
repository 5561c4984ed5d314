/*
 * Checks the byte layout of two stored forms: a settings record of 40 bytes and a strings file
 * made of records with a type, a length and text. Values are encoded, compared with bytes written
 * out by hand, and decoded again. Short, cut or otherwise damaged input is decoded too, to fix
 * what is refused, what is read in part and what is skipped. These layouts must not shift, or
 * settings already stored would read back wrongly.
 */
#include "settings/settings_record.h"

#include <gtest/gtest.h>

TEST(SettingsRecord, EveryFieldAtItsOffset) {
    SettingsRecord r;
    // The flags set here fall on the even offsets 4 to 22 and on 37, and those between stay off,
    // so a flag written one byte off shows up in the comparison.
    r.autoSort = r.clearListAfterJoin = r.crcChecked = r.hashPanelShown = true;
    r.openFileChecked = r.recurseSubfolders = r.openFolderChecked = r.sortByWholePath = true;
    r.sizeTestOnLoadOff = r.rememberWindowPosition = r.sizeTestBeforeJoin = true;
    // A negative number and one with four different bytes show that positions are stored as 32-bit
    // two's complement, lowest byte first: -5 becomes FB FF FF FF at offset 24.
    r.windowLeft = -5;
    r.windowTop = 0x01020304;
    r.languageId = 0x407;
    const auto bytes = encodeSettingsRecord(r);
    const uint8_t expected[40] = {1, 0, 9, 0, 1, 0, 1, 0, 1, 0, 1,    0,    1,    0,
                                  1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0xFB, 0xFF, 0xFF, 0xFF,
                                  4, 3, 2, 1, 7, 4, 0, 0, 0, 1, 0,    0};
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()),
              std::vector<uint8_t>(expected, expected + 40));

    auto back = decodeSettingsRecord(bytes.data(), bytes.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(encodeSettingsRecord(*back), bytes);
}

TEST(SettingsRecord, EachFlagOnItsOwnRoundTrips) {
    for (int offset :
         {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 36, 37}) {
        SCOPED_TRACE(offset);
        uint8_t bytes[40] = {1, 0, 9, 0};
        bytes[offset] = 7; // any nonzero byte reads as on
        auto r = decodeSettingsRecord(bytes, 40);
        ASSERT_TRUE(r);
        auto again = encodeSettingsRecord(*r);
        // The first four bytes hold the version numbers, so the comparison starts after them. A 1
        // at any other offset would mean that two flags share a byte or are mixed up.
        for (int i = 4; i < 40; ++i)
            EXPECT_EQ(again[i], i == offset ? 1 : 0) << i;
    }
}

TEST(SettingsRecord, RejectedAndShortRecords) {
    const uint8_t shortRecord[7] = {1, 0, 9, 0, 1, 1, 1};
    EXPECT_FALSE(decodeSettingsRecord(shortRecord, 7));
    const uint8_t otherVersion[40] = {2, 0, 9};
    EXPECT_FALSE(decodeSettingsRecord(otherVersion, 40));
    // Eight bytes are enough for a record, while the seven above are refused. The sub-version is 4
    // here, which also decides the two answers checked below.
    const uint8_t eight[8] = {1, 0, 4, 0, 1, 0, 0, 1};
    auto r = decodeSettingsRecord(eight, 8);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->autoSort);
    EXPECT_TRUE(r->alwaysOnTop);
    EXPECT_FALSE(r->hashPanelShown);
    EXPECT_EQ(r->languageId, 0u); // bytes past the end count as 0
    EXPECT_TRUE(hashDisabledByteInverted(*r));
    EXPECT_FALSE(hasExtendedFields(*r));
    // The sub-version is a signed 16-bit number, and a negative one does not make the record
    // invalid.
    const uint8_t negative[8] = {1, 0, 0xFF, 0xFF};
    EXPECT_EQ(decodeSettingsRecord(negative, 8)->subVersion, -1);
}

TEST(StringsFile, Encoding) {
    // Without a folder the record still has its type 1, a length of 0 and two zero bytes.
    EXPECT_EQ(encodeStringsFile(nullptr), (std::vector<uint8_t>{1, 0, 0, 0, 0, 0}));
    std::u16string folder = u"E:\\out";
    auto bytes = encodeStringsFile(&folder);
    // Four bytes of header, then two for each unit and for the terminator: 4 + 2 * 7 = 18. The
    // stored length counts units with the terminator, hence 7 for a folder of 6.
    EXPECT_EQ(bytes.size(), 4 + 2 * (folder.size() + 1));
    auto back = decodeStringsFile(bytes.data(), bytes.size());
    EXPECT_TRUE(back.hasFolder);
    EXPECT_EQ(back.folder, folder);
    EXPECT_EQ(back.folderLength, 7);
    // The temporary vector lives until the whole expression ends, so its data is still there while
    // it is decoded.
    auto none = decodeStringsFile(encodeStringsFile(nullptr).data(), 6);
    EXPECT_FALSE(none.hasFolder);
}

// The language file's name follows the folder as a record of its own, which a reader that knows
// only the folder's record passes over.
TEST(StringsFile, LanguageFileRecord) {
    std::u16string folder = u"E:\\out";
    auto bytes = encodeStringsFile(&folder, u"de-ch.lng");
    // The folder's record takes 18 bytes, and the nine units of the language file's name with
    // their terminator take 24 more.
    EXPECT_EQ(bytes.size(), 4 + 2 * 7 + 4 + 2 * 10);
    auto back = decodeStringsFile(bytes.data(), bytes.size());
    EXPECT_EQ(back.folder, folder);
    EXPECT_EQ(back.languageFile, u"de-ch.lng");
    EXPECT_EQ(decodeStringsFile(bytes.data(), bytes.size() - 2).languageFile, u""); // cut
    EXPECT_EQ(decodeStringsFile(bytes.data(), bytes.size() - 2).folder, folder);
    EXPECT_EQ(encodeStringsFile(&folder, u""), encodeStringsFile(&folder));
    auto noFolder = encodeStringsFile(nullptr, u"x.lng");
    EXPECT_EQ(decodeStringsFile(noFolder.data(), noFolder.size()).languageFile, u"x.lng");
    EXPECT_FALSE(decodeStringsFile(noFolder.data(), noFolder.size()).hasFolder);
}

// A folder whose length with its terminator does not fit the signed 16-bit length is not
// stored: its length would read back negative (32,767 units) or as another number, and the
// record after it would be lost with it.
TEST(StringsFile, AFolderTooLongForTheLengthIsNotStored) {
    // With the terminator these need lengths of 32767, the largest that fits, then 32768, which
    // reads back as -32768, and 65536 and 65537, which wrap to 0 and 1.
    for (size_t units : {size_t(32766), size_t(32767), size_t(65535), size_t(65536)}) {
        SCOPED_TRACE(units);
        const std::u16string folder(units, u'a');
        auto bytes = encodeStringsFile(&folder, u"Deutsch.lng");
        auto back = decodeStringsFile(bytes.data(), bytes.size());
        EXPECT_EQ(back.languageFile, u"Deutsch.lng");
        if (units < 0x7FFF) {
            EXPECT_EQ(back.folder, folder);
            EXPECT_EQ(size_t(back.folderLength), units + 1);
        } else {
            EXPECT_FALSE(back.hasFolder);
            EXPECT_EQ(back.folderLength, 0);
        }
    }
}

TEST(StringsFile, DamagedFiles) {
    std::u16string folder = u"E:\\out";
    auto good = encodeStringsFile(&folder);
    // Lengths are in units, so skipping a record of another type with length 2 passes over four
    // bytes of text. The cut text keeps five bytes, two whole units and a half, and gives "E:". In
    // a record that is all there, the last unit is taken as the terminator's place even if it
    // holds a letter, so "ABC" gives "AB".
    struct Row {
        const char* name;
        std::vector<uint8_t> bytes;
        bool hasFolder;
        std::u16string folder;
    } rows[] = {
        {"empty", {}, false, u""},
        {"header cut", {1, 0, 7}, false, u""},
        {"text cut", std::vector<uint8_t>(good.begin(), good.begin() + 9), true, u"E:"},
        {"negative length", {1, 0, 0xFF, 0xFF, u'a', 0}, false, u""},
        {"other type skipped", {5, 0, 2, 0, 'x', 0, 0, 0, 1, 0, 2, 0, 'D', 0, 0, 0}, true, u"D"},
        {"later record replaces", {1, 0, 2, 0, 'A', 0, 0, 0, 1, 0, 2, 0, 'B', 0, 0, 0}, true, u"B"},
        {"unterminated", {1, 0, 3, 0, 'A', 0, 'B', 0, 'C', 0}, true, u"AB"},
        {"only a terminator", {1, 0, 1, 0, 0, 0}, false, u""},
        {"text starts with its end", {1, 0, 3, 0, 0, 0, 'A', 0, 0, 0}, false, u""},
        {"other type cut", {5, 0, 0x10, 0, 1, 2}, false, u""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // For the empty row data() may be null, and the size of 0 is what says there is nothing to
        // read.
        auto got = decodeStringsFile(r.bytes.data(), r.bytes.size());
        EXPECT_EQ(got.hasFolder, r.hasFolder);
        EXPECT_EQ(got.folder, r.folder);
        if (got.hasFolder) {
            // The length follows the text actually read, not the one stored: the cut row stores 7
            // but gives 3.
            EXPECT_EQ(size_t(got.folderLength), got.folder.size() + 1);
        } else {
            EXPECT_EQ(got.folderLength, 0);
        }
    }
}
