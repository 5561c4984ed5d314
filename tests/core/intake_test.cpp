/*
 * Tests the ways part files come in: a series picked from a folder listing, paths on a command
 * line, and the buffer of an open dialog. Most cases are tables of input and expected result, run
 * row by row with the input or a name as the trace. The rules pinned down are mainly about
 * malformed or unusual input, such as gaps in a series, unclosed quotes and buffers that end
 * without a terminator.
 */
#include "base/paths.h"
#include "intake/command_line.h"
#include "intake/open_buffer.h"
#include "parts/part_list.h"
#include "parts/series_rule.h"

#include <gtest/gtest.h>

namespace {
std::vector<std::u16string> names(const std::vector<SeriesPick>& picks) {
    std::vector<std::u16string> out;
    for (const SeriesPick& p : picks)
        out.push_back(p.name);
    return out;
}
} // namespace

TEST(SeriesRule, FirstPartTestAndPattern) {
    EXPECT_TRUE(isFirstPartPath(u"C:\\a.001"));
    EXPECT_TRUE(isFirstPartPath(u"a_001"));
    // The last three characters decide, and no dot is needed before them; "01" below fails for
    // being too short.
    EXPECT_TRUE(isFirstPartPath(u"5001"));
    EXPECT_TRUE(isFirstPartPath(u"001"));
    EXPECT_FALSE(isFirstPartPath(u"01"));
    EXPECT_FALSE(isFirstPartPath(u"a.002"));
    EXPECT_EQ(seriesPattern(u"C:\\d\\a.001"), u"C:\\d\\a.???");
    EXPECT_EQ(folderOf(u"C:\\d\\a.001"), u"C:\\d\\");
    EXPECT_EQ(folderOf(u"a.001"), u"");
    // 0 stands for no usable ordinal: a non-digit among the last three characters, the number 000,
    // or fewer than three characters.
    EXPECT_EQ(seriesOrdinal(u"a.12x"), 0);
    EXPECT_EQ(seriesOrdinal(u"a.000"), 0);
    EXPECT_EQ(seriesOrdinal(u"a.999"), 999);
    EXPECT_EQ(seriesOrdinal(u"99"), 0);
}

TEST(SeriesRule, ListingOrders) {
    // A series starts at 001 and ends before the first number that is missing or belongs to a
    // directory, whatever the order of the listing. With 001, 002, 004 and 005 the result is 001
    // and 002. Fields left out of an entry take their defaults.
    struct Row {
        const char* name;
        std::vector<ListingEntry> listing;
        std::vector<std::u16string> expected;
    } rows[] = {
        {"in order",
         {{u"a.001", false, 10}, {u"a.002", false, 10}, {u"a.003", false, 5}},
         {u"a.001", u"a.002", u"a.003"}},
        {"003 001 002",
         {{u"a.003", false, 5}, {u"a.001", false, 10}, {u"a.002", false, 10}},
         {u"a.001", u"a.002", u"a.003"}},
        {"gap", {{u"a.001"}, {u"a.002"}, {u"a.004"}, {u"a.005"}}, {u"a.001", u"a.002"}},
        {"no 001", {{u"a.002"}, {u"a.003"}}, {}},
        {"directory like a part", {{u"a.001"}, {u"a.002", true}, {u"a.003"}}, {u"a.001"}},
        {"000 and letters", {{u"a.000"}, {u"a.001"}, {u"a.0x2"}, {u"a.002"}}, {u"a.001", u"a.002"}},
        {"reverse",
         {{u"a.004"}, {u"a.003"}, {u"a.002"}, {u"a.001"}},
         {u"a.001", u"a.002", u"a.003", u"a.004"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(names(pickSeries(r.listing)), r.expected);
    }
}

TEST(SeriesRule, SizesFromTheListingUnlessDeferred) {
    // 003 is listed before the parts it follows, so it is picked without its listed size of 5,
    // while 001 and 002 keep their 10.
    auto picks = pickSeries({{u"a.003", false, 5}, {u"a.001", false, 10}, {u"a.002", false, 10}});
    ASSERT_EQ(picks.size(), 3u);
    EXPECT_EQ(picks[0].size, 10u);
    EXPECT_EQ(picks[1].size, 10u);
    EXPECT_EQ(picks[2].size, sizeNotGiven);
}

TEST(CommandLine, Tokens) {
    using T = std::vector<CommandLineToken>;
    // The first token is the program and is not returned. A token is alone when no other was begun
    // after it, even one that is then dropped: in the row with the unclosed quote, "b c" yields
    // nothing, yet a.001 is not alone. Blanks separate and tabs do not, and a quote inside an
    // unquoted token is an ordinary character.
    struct Row {
        std::u16string line;
        T expected;
    } rows[] = {
        {u"", {}},
        {u"k", {}},
        {u"kelvane.exe", {}},
        {u"\"C:\\p q\\kelvane.exe\"", {}},
        {u"kelvane.exe   ", {}},
        {u"\"C:\\k.exe\"   ", {}},
        {u"\"C:\\k.exe\" \"D:\\a b\\x.001\"", {{u"D:\\a b\\x.001", true}}},
        {u"k.exe x.001", {{u"x.001", true}}},
        {u"k.exe x.001 ", {{u"x.001", true}}},
        {u"k.exe x.001  ", {{u"x.001", true}}},
        {u"k.exe x.001   ", {{u"x.001", false}}}, // the third space starts an empty token
        {u"k.exe \"x.001\" ", {{u"x.001", true}}},
        {u"k.exe a.001 b.002", {{u"a.001", false}, {u"b.002", true}}},
        {u"k.exe a.001 \"b c", {{u"a.001", false}}},
        {u"k.exe a b", {{u"a", false}, {u"b", true}}},
        {u"k.exe \"a\"\"b\"", {{u"a", false}, {u"b", true}}},
        {u"k.exe a\"b", {{u"a\"b", true}}},
        {u"k.exe \"\" a", {{u"a", true}}},
        {u"k.exe a\tb", {{u"a\tb", true}}},
        {u"k.exe a    b", {{u"a", false}, {u"b", true}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.line.begin(), r.line.end()));
        T got = tokenizeCommandLine(r.line);
        // Must end the test on a mismatch, since the loop indexes the expected tokens by the size
        // of the result.
        ASSERT_EQ(got.size(), r.expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].path, r.expected[i].path);
            EXPECT_EQ(got[i].alone, r.expected[i].alone);
        }
    }
}

TEST(OpenBuffer, SingleMultipleAndBounded) {
    // The written \0 and the literal's own terminator form the closing pair. The size is passed in
    // characters, not bytes.
    const char16_t single[] = u"C:\\d\\a.001\0";
    OpenSelection s = readOpenSelection(single, sizeof single / 2);
    EXPECT_FALSE(s.multiple);
    EXPECT_EQ(s.first, u"C:\\d\\a.001");

    // With several files the first string is the folder and the names follow, kept in the buffer's
    // order rather than sorted.
    const char16_t multi[] = u"C:\\d\0b.002\0a.001\0\0";
    s = readOpenSelection(multi, sizeof multi / 2);
    EXPECT_TRUE(s.multiple);
    EXPECT_EQ(s.first, u"C:\\d");
    EXPECT_EQ(s.names, (std::vector<std::u16string>{u"b.002", u"a.001"}));

    // No terminator pair before the end of the buffer: the walk stops at its end.
    const char16_t cut[] = {u'C', 0, u'a', 0, u'b', u'c'};
    s = readOpenSelection(cut, 6);
    EXPECT_EQ(s.names, (std::vector<std::u16string>{u"a"}));
    // A first string that runs to the end of the buffer is kept whole, unlike the unfinished name
    // "bc" above, which is dropped.
    const char16_t unterminated[] = {u'C', u':'};
    EXPECT_EQ(readOpenSelection(unterminated, 2).first, u"C:");
}

TEST(OpenBuffer, NamesPastThePathLimitAreSkipped) {
    std::u16string buffer = u"C:\\d";
    // Terminators are added one by one, because appending a literal stops at its first null
    // character.
    buffer += u'\0';
    buffer += std::u16string(maxPathUnits, u'n');
    buffer += u'\0';
    buffer += u"ok";
    buffer += u'\0';
    buffer += u'\0';
    OpenSelection s = readOpenSelection(buffer.data(), buffer.size());
    EXPECT_TRUE(s.multiple);
    EXPECT_EQ(s.names, (std::vector<std::u16string>{u"ok"}));
    // A backslash goes in between unless the folder already ends in one or is empty.
    EXPECT_EQ(joinFolder(u"D:\\", u"x"), u"D:\\x");
    EXPECT_EQ(joinFolder(u"D:\\in", u"x"), u"D:\\in\\x");
    EXPECT_EQ(joinFolder(u"", u"x"), u"x");
}
