/*
 * Builds the starting file for translators as one string: explanatory comment lines, a
 * [translation] section naming the language, then each catalogue section with its texts. These
 * come from the builtIn pointers rather than the texts in force, so a language chosen in the
 * program does not alter the result.
 */
#include "i18n/language_template.h"

#include "i18n/catalogue.h"
#include "i18n/language_rules.h"

namespace {

constexpr const char16_t* header[] = {
    u"; Kelvane language file: the English texts, to start a translation from.",
    u"; Save a copy as lang\\<Language>.lng beside kelvane.exe. Set lang to the name the Language",
    u"; menu shows and laid to the Windows language id of its readers (1031 for German in",
    u"; Germany, or 7 for German wherever it is spoken), then translate the texts.",
    u"; A key left out or left empty keeps its English text.",
    u"; %s and %d are filled in by the program: keep each of them, in the same order.",
    u"; & marks the letter of a keyboard shortcut; the letters of one menu or window should",
    u"; differ. In list_tooltip 001, menu 001, messages 023 and tooltips 000, \\n, \\r and \\t",
    u"; stand for a new line, a carriage return and a tab.",
    u"; Save the file as UTF-16 or UTF-8.",
};

// Writes a key as three digits, 7 becoming 007; digits above the hundreds would be dropped.
std::u16string keyOf(unsigned key) {
    return {char16_t(u'0' + key / 100 % 10), char16_t(u'0' + key / 10 % 10),
            char16_t(u'0' + key % 10)};
}

} // namespace

std::u16string languageTemplate() {
    std::u16string text;
    for (const char16_t* line : header)
        text += std::u16string(line) + u"\r\n";
    text += u"\r\n[translation]\r\nlang=English\r\nlaid=1033\r\n";
    for (int s = 0; s < sectionCount; ++s) {
        const Section section = static_cast<Section>(s);
        const CatalogueSection& cs = catalogueSection(section);
        text += u"\r\n[" + std::u16string(cs.name) + u"]\r\n";
        for (unsigned key = 0; key < cs.count; ++key) {
            const std::u16string_view builtIn = cs.entries[key].builtIn;
            // A real line break would end the value early when the file is parsed, so entries that
            // hold control characters are written escaped.
            text += keyOf(key) + u"=" +
                    (isEscapedEntry(section, key) ? escapeText(builtIn) : std::u16string(builtIn)) +
                    u"\r\n";
        }
    }
    return text;
}
