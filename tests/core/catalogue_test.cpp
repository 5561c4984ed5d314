/*
 * Checks the table of interface texts, the replacing of its texts by those of another language,
 * and the formatter that fills their placeholders. The catalogue is one state shared by the whole
 * process, so a test that replaces texts ends with resetCatalogue. A replaced text is retired
 * rather than freed, which lets another thread go on reading it until releaseRetiredTexts is
 * called.
 */
#include "i18n/catalogue.h"
#include "i18n/format.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(Catalogue, SectionsInLoadOrderWithTheirCounts) {
    // The loop below runs to sectionCount and indexes this table, so a new section needs a row
    // here, at its place in the load order.
    const std::pair<const char16_t*, int> expected[] = {
        {u"controls", 14},    {u"about", 4},
        {u"list_column", 3},  {u"list_status_cat", 3},
        {u"list_status", 11}, {u"list_tooltip", 2},
        {u"join_button", 2},  {u"settings", 20},
        {u"menu", 11},        {u"messages", msg::TooManyChosen + 1},
        {u"tooltips", 22}};
    for (int i = 0; i < sectionCount; ++i) {
        SCOPED_TRACE(i);
        const CatalogueSection& s = catalogue().sections[i];
        EXPECT_EQ(std::u16string(s.name), expected[i].first);
        EXPECT_EQ(s.count, expected[i].second);
        for (unsigned k = 0; k < s.count; ++k) {
            EXPECT_EQ(s.entries[k].key, k);
            // This holds while no text is replaced, and so depends on the other tests putting the
            // built-in texts back.
            EXPECT_EQ(s.entries[k].current.load(), s.entries[k].builtIn);
        }
    }
}

TEST(Catalogue, TextsWithControlCharactersAndQuotes) {
    EXPECT_EQ(std::u16string(catalogueText(Section::ListTooltip, 1)),
              u"Path:\t %s\r\nSize:\t %s\r\nOrdinal:\t %d\r\nStatus:\t %s");
    EXPECT_EQ(std::u16string(catalogueText(Section::Menu, 1)), u"Always on &top\tCtrl + T");
    EXPECT_EQ(std::u16string(catalogueText(Section::Messages, 23)),
              u"\n\nAre you sure that you wish to continue join operation?");
    // The first line is 23 characters and its CR LF makes 25, so the cut shows that the line end
    // follows directly.
    EXPECT_EQ(std::u16string(catalogueText(Section::Tooltips, 0)).substr(0, 25),
              u"* ADVANCED USERS ONLY *\r\n");
    EXPECT_EQ(std::u16string(catalogueText(Section::Messages, 24)), u"Custom path: \"%s\"");
    EXPECT_EQ(std::u16string(catalogueText(Section::Messages, 5)),
              u"Join operation is in progress!");
    EXPECT_EQ(std::u16string(catalogueText(Section::Settings, 7)),
              u"&Sort by using only last number in file path (faster)");
    EXPECT_EQ(std::u16string(catalogueText(Section::Messages, 99)), u"");
}

TEST(Catalogue, ReplacedTextsStayReadableUntilReleased) {
    setCatalogueText(Section::Messages, 3, u"Bereit");
    const char16_t* held = catalogueText(Section::Messages, 3);
    setCatalogueText(Section::Messages, 3, u"Prêt");
    EXPECT_EQ(std::u16string(held), u"Bereit"); // a worker may still read it
    EXPECT_EQ(std::u16string(catalogueText(Section::Messages, 3)), u"Prêt");
    // The reset comes first, so that the current text is the built-in one when the retired ones
    // are freed. The held pointer must not be read after the release.
    resetCatalogue();
    releaseRetiredTexts();
    // Compared as pointers: the reset brings back the built-in text itself, not an equal copy.
    EXPECT_EQ(catalogueText(Section::Messages, 3), catalogueBuiltIn(Section::Messages, 3));
}

// A language chosen during a join replaces texts that its worker reads meanwhile: the worker
// gets one whole text or the other (run under ThreadSanitizer, a race fails it).
TEST(Catalogue, ATextReplacedWhileAnotherThreadReadsItIsReadWhole) {
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done.load()) {
            const std::u16string text(catalogueText(Section::Messages, 3));
            ASSERT_TRUE(text == u"Ready" || text == u"Bereit" || text == u"Prêt");
        }
    });
    // Each round retires the text before it, and none is freed while the reader runs.
    for (int i = 0; i < 2000; ++i)
        setCatalogueText(Section::Messages, 3, i % 2 ? u"Bereit" : u"Prêt");
    resetCatalogue();
    done = true;
    // Joined before the release, since the reader may still be copying from a retired text.
    reader.join();
    releaseRetiredTexts();
}

TEST(Formatter, UsesAMatchingTemplateAndFallsBackOtherwise) {
    struct Row {
        std::u16string candidate;
        std::u16string expected;
    } rows[] = {
        {u"Dateien: %d", u"Dateien: 7"},      {u"%d files, 100%%", u"7 files, 100%"},
        {u"Files: %s", u"Files added: 7"},    // other kind
        {u"Files: %d %d", u"Files added: 7"}, // more placeholders
        {u"Files", u"Files added: 7"},        // fewer
        {u"Files: %08x", u"Files added: 7"},  // other conversion
        {u"Files: %n%d", u"Files added: 7"},  {u"trailing %", u"Files added: 7"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.candidate.begin(), r.candidate.end()));
        // A candidate is used only if its placeholders agree with those of the fallback in number
        // and kind. A doubled percent sign takes no argument, so "%d files, 100%%" passes.
        EXPECT_EQ(formatText(r.candidate, u"Files added: %d", {7}), r.expected);
    }
    // The lowest int is written as a subtraction because 2147483648 does not fit an int literal.
    EXPECT_EQ(formatText(u"%s/%d", u"%s-%d", {u"a", -2147483647 - 1}), u"a/-2147483648");
}

TEST(Formatter, CatalogueTemplateFromALanguageFileThatDoesNotMatch) {
    setCatalogueText(Section::About, 0, u"Über %s %s %s");
    // Three placeholders against the built-in text's one: the built-in template is used, though
    // the replaced one is current.
    EXPECT_EQ(formatCatalogue(Section::About, 0, {u"Kelvane"}), u"About Kelvane");
    setCatalogueText(Section::About, 0, u"Über %s");
    EXPECT_EQ(formatCatalogue(Section::About, 0, {u"Kelvane"}), u"Über Kelvane");
    resetCatalogue();
}
