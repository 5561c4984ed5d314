/*
 * Proves that the language template and the built-in texts agree, by reading the template with the
 * same parser and lookup that language files go through. A second test compares the template file
 * on disk, unit by unit, with the text the code generates.
 */
#include "i18n/catalogue.h"
#include "i18n/language_file.h"
#include "i18n/language_rules.h"
#include "i18n/language_template.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {
// Pads to three digits by dropping the leading 1: key 3 gives 1003 and then "003". This holds for
// keys up to 999, since 1000 would come out as "000".
std::u16string keyText(unsigned key) {
    const std::string digits = std::to_string(1000 + key).substr(1);
    return std::u16string(digits.begin(), digits.end());
}
} // namespace

// Read back by the language-file rules, the template gives every built-in text exactly.
TEST(LanguageTemplate, ReadsBackAsTheBuiltInTexts) {
    const std::u16string text = languageTemplate();
    const auto sections = parseProfileText(text);
    EXPECT_EQ(profileValue(sections, u"translation", u"lang", 512), u"English");
    EXPECT_EQ(profileNumber(profileValue(sections, u"translation", u"laid", 512)), 1033u);
    size_t keys = 0;
    for (int s = 0; s < sectionCount; ++s) {
        const Section section = static_cast<Section>(s);
        const CatalogueSection& cs = catalogueSection(section);
        for (unsigned key = 0; key < cs.count; ++key) {
            SCOPED_TRACE(std::to_string(s) + " " + std::to_string(key));
            // The limit applies to the text as written, escapes included, so a built-in text that
            // needs more than 511 characters would come back cut and fail.
            std::u16string value = profileValue(sections, cs.name, keyText(key), 512);
            if (isEscapedEntry(section, key))
                value = unescapeText(value);
            EXPECT_EQ(value, cs.entries[key].builtIn);
        }
        keys += cs.count;
    }
    // The translation section holds the language's own name and number, which are not catalogue
    // entries, so it is left out of the count.
    size_t written = 0;
    for (const ProfileSection& s : sections)
        written += s.name == u"translation" || s.name.empty() ? 0 : s.keys.size();
    EXPECT_EQ(written, keys); // no key twice, none beyond the catalogue
    // The first line feed must directly follow a carriage return. A text without any fails too,
    // because npos + 1 wraps to 0.
    EXPECT_EQ(text.find(u'\n'), text.find(u"\r\n") + 1);
}

TEST(LanguageTemplate, BuiltFileIsUtf16WithItsMark) {
    // Binary mode keeps the bytes as they are; text mode on Windows would alter the line ends.
    std::ifstream file(KELVANE_TEMPLATE_FILE, std::ios::binary);
    ASSERT_TRUE(file) << KELVANE_TEMPLATE_FILE;
    const std::string bytes{std::istreambuf_iterator<char>(file), {}};
    ASSERT_EQ(
        detectLanguageFileEncoding(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
        LanguageFileEncoding::Utf16);
    std::u16string text;
    // Starts after the two bytes of the mark. The casts to uint8_t matter where char is signed: a
    // byte of 0x80 or more would otherwise spread its sign over the high half.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += char16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8);
    EXPECT_EQ(bytes.size() % 2, 0u);
    EXPECT_EQ(text, languageTemplate());
}
