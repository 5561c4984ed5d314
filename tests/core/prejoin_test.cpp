/*
 * Checks what is asked before a join when a series of parts looks wrong. Each test builds a list
 * and either reads the raw findings or the questions made from them. The two flags turn on the
 * test for missing parts and the test of sizes, in that order. Expected texts are in English, so
 * the tests need the catalogue to give its English texts.
 */
#include "i18n/catalogue.h"
#include "join/prejoin_checks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace {

void build(PartList& list, const std::vector<std::pair<uint32_t, uint64_t>>& parts,
           const char* firstName = nullptr) {
    // Parts are appended in the order given, and the ordinal reaches the list only through the
    // name. With `firstName` the first part takes that name instead, so its ordinal in the pair is
    // not used.
    for (auto [ordinal, size] : parts) {
        char name[40];
        std::snprintf(name, sizeof name, "C:\\x.%03u", ordinal);
        if (!list.first && firstName)
            std::snprintf(name, sizeof name, "%s", firstName);
        insertPart(list, -1, false, std::u16string(name, name + std::strlen(name)), size, StatusOk,
                   false);
    }
}

std::u16string tail() {
    return catalogueText(Section::Messages, msg::ContinueQuestion);
}

} // namespace

TEST(PreJoin, MissingOrdinalLists) {
    struct Row {
        // An ordinal counts as present wherever it stands in the list, so 1, 3, 2 lacks nothing.
        // The text names at most eight: 1, 3, 12 lacks 2 and 4 to 11, which is nine, so 11 gives
        // way to "..". Exactly eight get no dots.
        std::vector<uint32_t> ordinals;
        uint32_t count;
        std::u16string text;
    } rows[] = {
        {{1, 2, 5, 6, 9}, 4, u"3, 4, 7, 8"},
        {{1, 3, 12}, 9, u"2, 4, 5, 6, 7, 8, 9, 10, .."},
        {{1, 10}, 8, u"2, 3, 4, 5, 6, 7, 8, 9"},
        {{1, 2, 2, 3}, 0, u""},
        {{1, 3, 2}, 0, u""},
        {{1, 4, 2, 4}, 1, u"3"},
        {{1, 2, 3}, 0, u""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.count);
        PartList list;
        std::vector<std::pair<uint32_t, uint64_t>> parts;
        for (uint32_t o : r.ordinals)
            parts.push_back({o, 10});
        build(list, parts);
        SeriesFindings f = findSeriesProblems(list, true, false);
        EXPECT_EQ(f.missingCount, r.count);
        EXPECT_EQ(f.missingText, r.text);
    }
}

TEST(PreJoin, QuestionsInOrder) {
    PartList list;
    // One list raises all three questions: 3, 4, 7 and 8 are missing, part 5 differs in size, and
    // the last part is as large as the first.
    build(list, {{1, 100}, {2, 100}, {5, 90}, {6, 100}, {9, 100}});
    auto q = seriesQuestions(list, true, true);
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(q[0].text, u"You seem to be missing 4 part(s) with ordinal(s): 3, 4, 7, 8." + tail());
    EXPECT_EQ(q[0].caption, u"Test Missing Parts");
    EXPECT_FALSE(q[0].information);
    EXPECT_EQ(q[1].caption, u"Test Parts Size");
    EXPECT_NE(q[1].text.find(u"It seems that 1 part(s) have different file size"),
              std::u16string::npos);
    EXPECT_NE(q[1].text.find(u"different size: 5."), std::u16string::npos);
    EXPECT_TRUE(q[2].information);
    EXPECT_EQ(q[2].text,
              std::u16string(catalogueText(Section::Messages, msg::LastNotSmaller)) + tail());
}

TEST(PreJoin, APartListedTwiceIsNamedFirst) {
    PartList list;
    build(list, {{1, 100}, {2, 100}, {2, 100}, {3, 100}});
    // Another spelling of the same path is the same file.
    insertPart(list, -1, false, u"c:\\X.001", 100, StatusOk, false);
    SeriesFindings f = findSeriesProblems(list, true, false);
    // Both 2 and 1 are repeated, but the second x.002 comes earlier in the list than the other
    // spelling of x.001.
    EXPECT_EQ(f.listedTwice, u"C:\\x.002");
    EXPECT_EQ(f.missingCount, 0u);
    auto q = seriesQuestions(list, true, true);
    ASSERT_GE(q.size(), 1u);
    EXPECT_EQ(q[0].text, u"C:\\x.002 is in the list more than once." + tail());
    EXPECT_EQ(q[0].caption, u"Test Missing Parts");
    EXPECT_FALSE(q[0].information);
    EXPECT_TRUE(findSeriesProblems(list, false, true).listedTwice.empty()); // with that test only
}

TEST(PreJoin, MoreThanEightMissingUsesTheOtherText) {
    PartList list;
    build(list, {{1, 10}, {3, 10}, {12, 5}});
    auto q = seriesQuestions(list, true, false);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].text, u"You seem to be missing more than 8 parts with ordinals: 2, 4, 5, 6, 7, "
                         u"8, 9, 10, ..." +
                             tail()); // the list tail, then the text's full stop
}

TEST(PreJoin, LastPartRules) {
    PartList two, smaller;
    build(two, {{1, 100}, {2, 100}});
    auto q = seriesQuestions(two, false, true);
    ASSERT_EQ(q.size(), 1u); // equal size: only the last-part question
    EXPECT_TRUE(q[0].information);
    // A smaller last part is normal for a split file, so it counts neither as a different size nor
    // as a reason to ask.
    build(smaller, {{1, 100}, {2, 99}});
    EXPECT_TRUE(seriesQuestions(smaller, true, true).empty());
}

TEST(PreJoin, NoSeriesNoQuestions) {
    // None of these first names opens a series: ordinal 0, two digits, no dot, four digits. The
    // gap up to 7 and the larger size therefore raise nothing.
    for (const char* first : {"C:\\x.000", "C:\\x.01", "C:\\x0001", "C:\\x.0001"}) {
        SCOPED_TRACE(first);
        PartList list;
        build(list, {{1, 100}, {7, 300}}, first);
        EXPECT_TRUE(seriesQuestions(list, true, true).empty());
    }
}

TEST(PreJoin, NinthDifferentSizeEndsTheListButNotTheWalk) {
    PartList list;
    std::vector<std::pair<uint32_t, uint64_t>> parts = {{1, 100}};
    for (uint32_t o = 2; o <= 11; ++o)
        parts.push_back({o, 50});
    parts.push_back({14, 100}); // missing 12 and 13, and a last part not smaller
    build(list, parts);
    SeriesFindings f = findSeriesProblems(list, true, true);
    // Ten parts differ, but the count stays at 8 and the ninth adds only the dots. The gap and the
    // last part come later in the list and must still be found.
    EXPECT_EQ(f.sizeCount, 8u);
    EXPECT_EQ(f.sizeText, u"2, 3, 4, 5, 6, 7, 8, 9, ..");
    EXPECT_EQ(f.missingText, u"12, 13");
    EXPECT_FALSE(f.lastSmaller);
}

TEST(PreJoin, OrdinalsAboveTwoBillionPrintAsNegative) {
    PartList big;
    build(big, {{1, 10}});
    insertPart(big, -1, false, u"C:\\x.3000000000", 5, StatusOk, false);
    // This last part keeps x.3000000000 from being the last one, whose smaller size would be
    // accepted. As a signed 32-bit number, 3000000000 prints as 3000000000 - 4294967296 =
    // -1294967296.
    insertPart(big, -1, false, u"C:\\x.3000000001", 1, StatusOk, false);
    EXPECT_EQ(findSeriesProblems(big, false, true).sizeText, u"-1294967296");
}
