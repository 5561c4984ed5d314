/*
 * Checks how a part is described and how a list of parts keeps its order. A path, size and status
 * go in, and the tests read back the size label, the category, the ordinal taken from the name,
 * and the cell and tooltip texts. The list tests insert, swap, remove and clear parts, then
 * compare the resulting order and check that the links still hold.
 */
#include "i18n/catalogue.h"
#include "parts/part_list.h"
#include "test_util.h"

#include <gtest/gtest.h>

TEST(PartItem, SizeLabels) {
    // The division drops the remainder: 1048575 bytes read 1023KB, and one byte more reads 1MB.
    // Larger sizes stay in MB, so 2^51 bytes give 2^31 MB, one more than a signed 32-bit number
    // holds.
    const std::pair<uint64_t, std::u16string> rows[] = {
        {0, u"0B"},          {1023, u"1023B"},
        {1024, u"1KB"},      {1048575, u"1023KB"},
        {1048576, u"1MB"},   {5ull << 30, u"5120MB"},
        {sizeNotGiven, u""}, {(1ull << 51), u"2147483648MB"}};
    for (const auto& [size, label] : rows) {
        SCOPED_TRACE(size);
        EXPECT_EQ(std::u16string(makePartItem(u"x", size, 0, StatusOk).sizeLabel), label);
    }
}

TEST(PartItem, CategoryFollowsStatus) {
    EXPECT_EQ(makePartItem(u"x", 1, 0, StatusOk).category, CategoryOk);
    EXPECT_EQ(makePartItem(u"x", 1, 0, StatusLastLarger).category, CategoryWarning);
    EXPECT_EQ(makePartItem(u"x", 1, 0, StatusCannotWrite).category, CategoryError);
    EXPECT_EQ(makePartItem(u"x", 1, 0, StatusCannotRead).category, CategoryError);
    EXPECT_EQ(makePartItem(u"x", 1, 0, StatusSizeChanged).category, CategoryError);
}

TEST(Ordinal, LastRunOfDigitsInTheFileName) {
    // Digits in a folder name do not count, so disk2\file.bin gives 0. The value wraps at 32 bits:
    // 4294967297 is 2^32 + 1 and gives 1.
    const std::pair<std::u16string, uint32_t> rows[] = {{u"D:\\in\\movie.avi.001", 1},
                                                        {u"D:\\in\\movie.part12.rar", 12},
                                                        {u"D:\\in\\disk2\\file.bin", 0},
                                                        {u"D:\\in\\a7b0042", 42},
                                                        {u"x.0999", 999},
                                                        {u"4294967297", 1},
                                                        {u"noslash12", 12},
                                                        {u"", 0}};
    for (const auto& [path, ordinal] : rows) {
        SCOPED_TRACE(std::string(path.begin(), path.end()));
        EXPECT_EQ(ordinalOf(path), ordinal);
    }
}

TEST(InsertPart, SortedByOrdinalFollowsTheTieRule) {
    PartList list;
    for (auto p : {u"a.1", u"b.2", u"c.2", u"d.3"})
        insertPart(list, -1, true, p, 1, StatusOk, false);
    // A part whose ordinal equals the last one's goes after it, as c.2 did and new.3 does;
    // otherwise it lands before the first equal one, so new.2 stands before b.2. The index 0 given
    // for new.3 has no effect in a sorted insert.
    insertPart(list, -1, true, u"new.2", 1, StatusOk, false);
    insertPart(list, 0, true, u"new.3", 1, StatusOk, false);
    EXPECT_EQ(paths(list),
              (std::vector<std::u16string>{u"a.1", u"new.2", u"b.2", u"c.2", u"d.3", u"new.3"}));
    EXPECT_TRUE(wellLinked(list));
}

TEST(InsertPart, SortedByPathUsesThePathComparison) {
    PartList list;
    // No name here has a digit, so the ordinals are all 0 and only the path comparison can give
    // this order.
    for (auto p : {u"b", u"d", u"a", u"c", u"b"})
        insertPart(list, -1, true, p, 1, StatusOk, true);
    EXPECT_EQ(paths(list), (std::vector<std::u16string>{u"a", u"b", u"b", u"c", u"d"}));
    EXPECT_TRUE(wellLinked(list));
}

TEST(InsertPart, UnsortedIndexes) {
    PartList list;
    insertPart(list, -1, false, u"a", 1, StatusOk, false);
    insertPart(list, 0, false, u"b", 1, StatusOk, false);  // front
    insertPart(list, 2, false, u"c", 1, StatusOk, false);  // equal to count: appended
    insertPart(list, 99, false, u"d", 1, StatusOk, false); // beyond: appended
    insertPart(list, 1, false, u"e", 1, StatusOk, false);
    insertPart(list, -1, false, u"f", 1, StatusOk, false);
    EXPECT_EQ(paths(list), (std::vector<std::u16string>{u"b", u"e", u"a", u"c", u"d", u"f"}));
    EXPECT_TRUE(wellLinked(list));
}

TEST(PartText, CellsAndTooltip) {
    PartList list;
    insertPart(list, -1, false, u"C:\\p\\x.007", 2048, StatusSizeMismatch, false);
    EXPECT_EQ(std::u16string(partText(list, 0, 0)), u"C:\\p\\x.007");
    EXPECT_EQ(std::u16string(partText(list, 0, 1)), u"2KB");
    EXPECT_EQ(std::u16string(partText(list, 0, 2)), u"warning");
    // A row past the end gives a null cell, so the pointer is compared without making a string of
    // it.
    EXPECT_EQ(partText(list, 1, 0), nullptr);
    EXPECT_EQ(partTooltipText(list, 0),
              u"Path:\t C:\\p\\x.007\r\nSize:\t 2KB\r\nOrdinal:\t 1\r\nStatus:\t warning: file "
              u"size mismatch with first file");
    EXPECT_EQ(partTooltipText(list, 1), u"");
    EXPECT_EQ(partTooltipText(list, -1), u"");
}

TEST(PartList, SwapRemoveAndClear) {
    PartList list;
    fillList(list, {{u"a.1", 1}, {u"b.2", 2}, {u"c.3", 3}});
    // Swapping a part with itself, or with index 3 in a list of three, changes nothing.
    swapParts(list, 1, 1);
    swapParts(list, 0, 3);
    EXPECT_EQ(ordinals(list), (std::vector<uint32_t>{1, 2, 3}));
    swapParts(list, 0, 2);
    EXPECT_EQ(ordinals(list), (std::vector<uint32_t>{3, 2, 1}));
    EXPECT_TRUE(removePartAt(list, 0));
    EXPECT_TRUE(removePartAt(list, 1));
    EXPECT_FALSE(removePartAt(list, 1));
    EXPECT_EQ(ordinals(list), (std::vector<uint32_t>{2}));
    EXPECT_TRUE(wellLinked(list));
    clearParts(list);
    clearParts(list);
    EXPECT_TRUE(wellLinked(list));
    EXPECT_EQ(list.first, nullptr);
}
