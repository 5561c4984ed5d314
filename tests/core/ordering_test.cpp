/*
 * Tests sorting a linked part list by ordinal or by whole path. After a sort both the order and
 * the links of the list are checked, and ties must keep their earlier order. The result of the
 * sort tells whether the list now begins with a different node, not whether anything moved.
 */
#include "parts/ordering.h"
#include "test_util.h"

#include <gtest/gtest.h>

TEST(SortParts, StableByOrdinal) {
    PartList list;
    // Two parts share ordinal 1, so their order in the result shows that the sort is stable.
    fillList(list, {{u"a.3", 1}, {u"first.1", 1}, {u"b.2", 1}, {u"second.1", 1}});
    EXPECT_TRUE(sortPartList(list, false));
    EXPECT_EQ(paths(list), (std::vector<std::u16string>{u"first.1", u"second.1", u"b.2", u"a.3"}));
    EXPECT_TRUE(wellLinked(list));
}

TEST(SortParts, WholePathAgainstOrdinal) {
    PartList byPath, byOrdinal;
    // As text, f.10 comes before f.9 because 1 is less than 9; as ordinals, 9 comes before 10.
    // Both lists start in the wrong order for their sort.
    fillList(byPath, {{u"C:\\d\\f.9", 1}, {u"C:\\d\\f.10", 1}});
    fillList(byOrdinal, {{u"C:\\d\\f.10", 1}, {u"C:\\d\\f.9", 1}});
    EXPECT_TRUE(sortPartList(byPath, true));
    EXPECT_EQ(paths(byPath).front(), u"C:\\d\\f.10");
    EXPECT_TRUE(sortPartList(byOrdinal, false));
    EXPECT_EQ(paths(byOrdinal).front(), u"C:\\d\\f.9");
}

TEST(SortParts, ManyPartsAllOrdersAndSizes) {
    for (int n = 0; n < 40; ++n) {
        SCOPED_TRACE(n);
        PartList list;
        for (int i = 0; i < n; ++i) {
            // 7919 is 2 modulo 13, so the ordinals run 0, 2, 4 up to 12, then 1, 3 and so on, and
            // repeat after 13 parts. The letter in the name differs for each part, which makes a
            // swap of equal ordinals visible.
            int ordinal = (i * 7919) % 13; // repeats, so stability matters
            std::u16string path = u"p" + std::u16string(1, char16_t(u'A' + i)) + u"." +
                                  std::u16string(1, char16_t(u'0' + ordinal / 10)) +
                                  std::u16string(1, char16_t(u'0' + ordinal % 10));
            insertPart(list, -1, false, path, 1, StatusOk, false);
        }
        // Taken before the sort, since the standard library's stable sort of this copy is the
        // expected result.
        std::vector<std::u16string> before = paths(list);
        sortPartList(list, false);
        EXPECT_TRUE(wellLinked(list));
        std::vector<std::u16string> after = paths(list);
        std::stable_sort(before.begin(), before.end(),
                         [](auto& a, auto& b) { return ordinalOf(a) < ordinalOf(b); });
        EXPECT_EQ(after, before);
    }
}

TEST(SortParts, EmptyAndSortedListsKeepTheirFirstNode) {
    PartList empty, one, sorted;
    EXPECT_FALSE(sortPartList(empty, false));
    fillList(one, {{u"a.5", 1}});
    EXPECT_FALSE(sortPartList(one, false));
    // 3 and 2 change places, yet the result is false because a.1 stays at the head.
    fillList(sorted, {{u"a.1", 1}, {u"a.3", 1}, {u"a.2", 1}});
    EXPECT_FALSE(sortPartList(sorted, false));
    EXPECT_EQ(ordinals(sorted), (std::vector<uint32_t>{1, 2, 3}));
}
