#include "ui/status_fit.h"

#include <gtest/gtest.h>

namespace {

// A font in which 'W' is three times as wide as any other unit, the ellipsis included.
int widthOf(std::u16string_view text) {
    int width = 0;
    for (char16_t c : text)
        width += c == u'W' ? 3 : 1;
    return width;
}

} // namespace

TEST(StatusFit, TheLargestHeightThatFitsWins) {
    // The text's width at heights 10 to 16; at 14 it is narrower than at 13, as rounding can make
    // it.
    const int widths[] = {40, 44, 48, 53, 51, 60, 64};
    auto widthAt = [&](int height) { return widths[height - 10]; };
    struct Row {
        int room;
        FontFit fit;
    } rows[] = {
        {64, {16, true}}, {63, {15, true}}, {60, {15, true}},  {52, {14, true}},
        {50, {12, true}}, {40, {10, true}}, {39, {10, false}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.room);
        const FontFit fit = fitFontHeight(16, 10, row.room, widthAt);
        EXPECT_EQ(fit.height, row.fit.height);
        EXPECT_EQ(fit.fits, row.fit.fits);
    }
    EXPECT_EQ(fitFontHeight(16, 16, 63, widthAt).height, 16); // one size only
}

TEST(StatusFit, ATextTooLongIsCutInItsMiddle) {
    const std::u16string tooth = u"\U0001F9B7"; // a surrogate pair
    struct Row {
        const char* name;
        std::u16string text;
        int room;
        std::u16string shown;
    } rows[] = {
        {"fits", u"abcdefgh", 8, u"abcdefgh"},
        {"one unit over", u"abcdefgh", 7, u"abc…fgh"},
        {"the start keeps the odd unit", u"abcdefgh", 6, u"abc…gh"},
        {"widths measured, not counted", u"WWWWabcd", 8, u"WW…d"},
        {"only the ellipsis", u"abcdefgh", 1, u"…"},
        {"nothing fits", u"abcdefgh", 0, u"…"},
        {"pair at the start's end", u"a" + tooth + u"bcdef", 5, u"a…ef"},
        {"pair at the end's start", u"abcde" + tooth + u"f", 4, u"ab…f"},
        {"pair kept whole", u"a" + tooth + u"bcdef", 6, u"a" + tooth + u"…ef"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::u16string shown = shortenInMiddle(row.text, row.room, widthOf);
        EXPECT_TRUE(shown == row.shown) << std::string(shown.begin(), shown.end());
        EXPECT_LE(widthOf(shown), std::max(row.room, 1));
    }
}
