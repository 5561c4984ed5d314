// The translations shipped in lang/, read by the language-file rules.
#include "i18n/catalogue.h"
#include "i18n/format.h"
#include "i18n/language_file.h"
#include "i18n/language_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace {

// One language file, parsed. text() looks a key up with the 512-unit limit that the length check
// in the first test counts on, so change the two together.
struct Shipped {
    std::string name;
    std::vector<ProfileSection> sections;
    std::u16string text(std::u16string_view section, std::u16string_view key) const {
        return profileValue(sections, section, key, 512);
    }
};

std::vector<Shipped> shippedLanguages() {
    std::vector<Shipped> out;
    for (const auto& entry : std::filesystem::directory_iterator(KELVANE_LANG_DIR)) {
        if (entry.path().extension() != ".lng")
            continue;
        // Binary, so that the encoding check sees the bytes as they lie on disk, with no line ends
        // converted.
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string raw{std::istreambuf_iterator<char>(file), {}};
        // Points into raw and is good for this turn of the loop only. The check below is an EXPECT
        // because a failing ASSERT returns no value, which this function must.
        const auto* bytes = reinterpret_cast<const uint8_t*>(raw.data());
        // Shipped files are UTF-8, which every editor keeps as it is.
        EXPECT_EQ(detectLanguageFileEncoding(bytes, raw.size()), LanguageFileEncoding::Utf8)
            << entry.path();
        out.push_back(
            {entry.path().filename().string(), parseProfileText(decodeUtf8(bytes, raw.size()))});
    }
    // Directories are listed in no specified order; sorting gives the tests the same sequence on
    // every machine.
    std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.name < b.name; });
    return out;
}

std::u16string keyText(unsigned key) {
    // Adding 1000 and dropping the first digit pads with zeros: 7 becomes "1007", then "007". This
    // holds up to 999; 1000 would give "000" again.
    const std::string digits = std::to_string(1000 + key).substr(1);
    return std::u16string(digits.begin(), digits.end());
}

// The letter after a single '&', lower-cased; 0 when there is none.
char16_t mnemonicOf(std::u16string_view text) {
    // Written as i + 1 < size because size - 1 would wrap round to a huge number for an empty
    // text. A '&' at the very end has no letter after it and is passed over.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == u'&' && text[i + 1] != u'&') {
            const char16_t c = text[i + 1];
            // Folds A to Z only: "&File" gives 'f', while a letter such as 'É' comes back as it
            // is.
            return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
        }
    }
    return 0;
}

} // namespace

TEST(ShippedLanguages, EveryKeyTranslatedWithItsPlaceholdersAndNothingElse) {
    const auto languages = shippedLanguages();
    // Raise the number when a language is added. It also keeps an empty directory from passing
    // with nothing checked.
    ASSERT_EQ(languages.size(), 3u);
    for (const Shipped& l : languages) {
        SCOPED_TRACE(l.name);
        EXPECT_FALSE(l.text(u"translation", u"lang").empty());
        // The sections a file may have, each with its catalogue index. "translation" is not looked
        // up in the catalogue and gets -1, which exempts its keys from the second half of the
        // test.
        std::map<std::u16string, int> known{{u"translation", -1}};
        for (int s = 0; s < sectionCount; ++s) {
            const Section section = static_cast<Section>(s);
            const CatalogueSection& cs = catalogueSection(section);
            known[cs.name] = s;
            for (unsigned key = 0; key < cs.count; ++key) {
                const std::u16string_view builtIn = cs.entries[key].builtIn;
                std::u16string text = l.text(cs.name, keyText(key));
                SCOPED_TRACE(
                    std::string(cs.name, cs.name + std::char_traits<char16_t>::length(cs.name)) +
                    " " + std::to_string(key));
                EXPECT_FALSE(text.empty());
                // A text of 511 units could be a longer one cut off, so 510 is the longest that
                // passes.
                EXPECT_LT(text.size(), 511u); // nothing cut by the 512-unit buffer
                // The built-in text holds real line breaks where the file spells them out, so the
                // text is unescaped before they are counted. The checks after this branch then see
                // the unescaped text as well.
                if (isEscapedEntry(section, key)) {
                    text = unescapeText(text);
                    EXPECT_EQ(std::count(text.begin(), text.end(), u'\n'),
                              std::count(builtIn.begin(), builtIn.end(), u'\n'));
                } else {
                    EXPECT_EQ(text.find(u'\\'), std::u16string::npos); // shown as it stands
                }
                EXPECT_TRUE(placeholdersMatch(text, builtIn)) << "the formatter would fall back";
                // Both have a mnemonic or neither has; the letter may differ.
                EXPECT_EQ(mnemonicOf(text) != 0, mnemonicOf(builtIn) != 0);
            }
        }
        // The other direction: what stands in the file has to be in the catalogue.
        for (const ProfileSection& section : l.sections) {
            if (section.name.empty()) {
                EXPECT_TRUE(section.keys.empty());
                continue;
            }
            // Has to stop the test: for an unknown name known[...] would insert 0, the first
            // catalogue section, and the keys would be held against the wrong list.
            ASSERT_TRUE(known.count(section.name)) << "unknown section";
            if (known[section.name] < 0)
                continue;
            const CatalogueSection& cs =
                catalogueSection(static_cast<Section>(known[section.name]));
            for (const auto& [key, value] : section.keys) {
                // Ends at cs.count when nothing matches. The whole key is compared, so "7" in
                // place of "007" counts as unknown.
                size_t n = 0;
                while (n < cs.count && keyText(unsigned(n)) != key)
                    ++n;
                EXPECT_LT(n, cs.count) << "a key the program never reads";
            }
        }
    }
}

// Alt and a letter reach one control of a window, or one item of a menu.
TEST(ShippedLanguages, KeyboardMnemonicsDifferWithinAWindowOrMenu) {
    struct Scope {
        const char* name;
        std::vector<std::pair<Section, unsigned>> texts;
    };
    // The first two lists differ only in the JoinButton text, 0 or 1. Those two texts may
    // therefore share a letter with each other, but not with the rest.
    const std::vector<Scope> scopes = {
        {"main window and menu bar",
         {{Section::Controls, 1},
          {Section::Controls, 3},
          {Section::JoinButton, 0},
          {Section::Menu, 0},
          {Section::Menu, 6},
          {Section::Menu, 7}}},
        {"main window while idle",
         {{Section::Controls, 1},
          {Section::Controls, 3},
          {Section::JoinButton, 1},
          {Section::Menu, 0},
          {Section::Menu, 6},
          {Section::Menu, 7}}},
        {"settings",
         {{Section::Settings, 2},
          {Section::Settings, 3},
          {Section::Settings, 7},
          {Section::Settings, 8},
          {Section::Settings, 9},
          {Section::Settings, 10},
          {Section::Settings, 12},
          {Section::Settings, 13}}},
        {"options menu",
         {{Section::Menu, 1}, {Section::Menu, 3}, {Section::Menu, 4}, {Section::Menu, 5}}},
        {"help menu", {{Section::Menu, 8}, {Section::Menu, 9}, {Section::Menu, 10}}},
    };
    for (const Shipped& l : shippedLanguages()) {
        for (const Scope& scope : scopes) {
            SCOPED_TRACE(l.name + ": " + scope.name);
            std::u16string seen;
            for (const auto& [section, key] : scope.texts) {
                const char16_t m = mnemonicOf(l.text(catalogueSection(section).name, keyText(key)));
                // A text without a mnemonic yields 0, which is remembered like a letter, so a
                // second one in the same scope fails too.
                EXPECT_EQ(seen.find(m), std::u16string::npos) << "key " << key;
                seen += m;
            }
        }
    }
}

TEST(ShippedLanguages, EachIsPickedForItsReadersInterfaceLanguage) {
    // Parallel to names: the index picked from one is used in the other.
    std::vector<uint32_t> laids;
    std::vector<std::string> names;
    for (const Shipped& l : shippedLanguages()) {
        laids.push_back(profileNumber(l.text(u"translation", u"laid")));
        names.push_back(l.name);
    }
    // The low ten bits of a Windows language identifier are the language, the bits above them the
    // region: 0x0807 is language 0x07, German, with region 2.
    const std::pair<uint16_t, const char*> rows[] = {
        {0x0407, "Deutsch.lng"},  {0x0807, "Deutsch.lng"},  {0x0C07, "Deutsch.lng"},
        {0x1007, "Deutsch.lng"},  {0x1407, "Deutsch.lng"},  {0x040C, "Francais.lng"},
        {0x080C, "Francais.lng"}, {0x0C0C, "Francais.lng"}, {0x100C, "Francais.lng"},
        {0x0C0A, "Espanol.lng"},  {0x040A, "Espanol.lng"},  {0x080A, "Espanol.lng"},
        {0x2C0A, "Espanol.lng"},  {0x540A, "Espanol.lng"},
    };
    for (const auto& [ui, name] : rows) {
        SCOPED_TRACE(ui);
        const int picked = pickUiLanguageIndex(laids, ui);
        ASSERT_GE(picked, 0);
        EXPECT_EQ(names[picked], name);
    }
    EXPECT_EQ(pickUiLanguageIndex(laids, 0x0410), -1); // Italian: none of them
    for (size_t i = 0; i < laids.size(); ++i) {
        EXPECT_FALSE(denotesEnglish(laids[i]));
        EXPECT_EQ(findLanguageIndex(laids, laids[i]), int(i)); // saved, then found again
    }
}

// French sets a space before ! ? : ; and inside « »: a no-break one, so that a message box never
// wraps the mark onto a line of its own.
TEST(ShippedLanguages, FrenchMarksKeepToTheirWords) {
    const std::u16string marks = u"!?:;»";
    // Without this flag a renamed French file would pass unchecked.
    bool french = false;
    for (const Shipped& l : shippedLanguages()) {
        if (l.name != "Francais.lng")
            continue;
        french = true;
        for (const ProfileSection& section : l.sections)
            for (const auto& [key, text] : section.keys)
                for (size_t i = 1; i < text.size(); ++i)
                    if ((text[i - 1] == u' ' && marks.find(text[i]) != std::u16string::npos) ||
                        (text[i - 1] == u'«' && text[i] == u' '))
                        ADD_FAILURE() << std::string(section.name.begin(), section.name.end())
                                      << " " << std::string(key.begin(), key.end())
                                      << ": an ordinary space at " << i;
    }
    EXPECT_TRUE(french);
}
