#include "parts/part_search.h"
#include "test_util.h"

#include <gtest/gtest.h>

TEST(FindPartByPath, FromTheStartWithAndWithoutWrapping) {
    PartList list;
    fillList(list, {{u"C:\\in\\a.001", 1},
                    {u"D:\\in\\b.002", 1},
                    {u"C:\\in\\c.003", 1},
                    {u"d:\\IN\\d.004", 1}});
    struct Row {
        int32_t start;
        std::u16string typed;
        bool prefix, wrap;
        int32_t found;
    };
    const Row rows[] = {
        {0, u"C", true, true, 0},
        {1, u"c", true, true, 2},      // letters without case
        {3, u"c:\\", true, true, 0},   // on from the top
        {3, u"c:\\", true, false, -1}, // not past the end without wrapping
        {2, u"d:\\in\\d", true, true, 3},
        {0, u"x", true, true, -1}, // nothing matches: no part is chosen
        {0, u"", true, true, -1},
        {-1, u"D", true, false, 1}, // a start outside the list is the top
        {4, u"D", true, false, 1},
        {0, u"C:\\IN\\C.003", false, true, 2}, // the whole path
        {0, u"C:\\in\\c", false, true, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.start << " " << row.typed.size());
        EXPECT_EQ(findPartByPath(list, row.start, row.typed, row.prefix, row.wrap), row.found);
    }
    PartList empty;
    EXPECT_EQ(findPartByPath(empty, 0, u"C", true, true), -1);
}
