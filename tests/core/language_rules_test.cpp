/*
 * Tests two sets of rules for translations: turning escapes in texts into control characters and
 * back, and choosing the language file that suits the interface language. The choice returns an
 * index into the list of language identifiers, or -1 when none fits.
 */
#include "i18n/language_rules.h"

#include <gtest/gtest.h>

TEST(Unescape, PairsBecomeControlCharacters) {
    // A backslash followed by anything but n, r or t stays as it is. In the third row the first
    // backslash is therefore kept and the second joins the n, and in C:\new the path loses its \n
    // to a line feed.
    const std::pair<std::u16string, std::u16string> rows[] = {
        {u"\\n", u"\n"},      {u"a\\tb\\r\\n", u"a\tb\r\n"},
        {u"\\\\n", u"\\\n"}, // a backslash does not escape another
        {u"\\x\\", u"\\x\\"}, {u"C:\\new", u"C:\new"},
        {u"", u""},
    };
    for (const auto& [in, out] : rows)
        EXPECT_EQ(unescapeText(in), out);
    EXPECT_EQ(escapeText(u"\n\nA\tb\r\n\\x"), u"\\n\\nA\\tb\\r\\n\\x");
}

TEST(PickLanguage, InterfaceLanguageTable) {
    // The low ten bits of an identifier are its primary language: 0x407 and 0x807 share 0x07. An
    // exact match ranks first, then the bare primary language, then a sibling. Among equals the
    // last bare one wins but the first sibling does.
    struct Row {
        const char* name;
        std::vector<uint32_t> laids;
        uint16_t ui;
        int expected;
    } rows[] = {
        {"exact match wherever it stands", {0x07, 0x807, 0x407}, 0x407, 2},
        {"primary-language file beats a sibling", {0x807, 0x07}, 0x407, 1},
        {"last primary-language file wins", {0x07, 0x807, 0x07}, 0x407, 2},
        {"first sibling wins", {0x807, 0xC07}, 0x407, 0},
        {"sibling does not replace a primary file", {0x07, 0x807}, 0x407, 0},
        {"nothing matches", {0x40C, 0x410}, 0x407, -1},
        {"empty", {}, 0x407, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(pickUiLanguageIndex(r.laids, r.ui), r.expected);
    }
    // 1033 is 0x409 and 2057 is 0x809, both with primary language 0x09; 1031 is 0x407.
    EXPECT_TRUE(denotesEnglish(1033));
    EXPECT_TRUE(denotesEnglish(2057));
    EXPECT_FALSE(denotesEnglish(1031));
    EXPECT_EQ(findLanguageIndex({5, 7, 7}, 7), 1);
    EXPECT_EQ(findLanguageIndex({5}, 7), -1);
}
