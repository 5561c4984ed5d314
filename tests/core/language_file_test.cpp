/*
 * Tests how a language file gets from bytes to values: the encoding is detected, the bytes are
 * decoded to UTF-16, the text is parsed into sections, and values are looked up and read as
 * numbers. The stages are tested apart, each on input made in the test. Bad input never counts as
 * an error here: broken bytes become U+FFFD, and absent sections or keys give an empty value.
 */
#include "i18n/language_file.h"

#include <gtest/gtest.h>

namespace {
LanguageFileEncoding detect(const std::string& bytes) {
    return detectLanguageFileEncoding(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}
std::u16string decode(const std::string& bytes) {
    return decodeUtf8(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}
} // namespace

TEST(LanguageFileEncoding, ByteOrderMarkOrValidUtf8) {
    using E = LanguageFileEncoding;
    // A byte order mark decides before the content is looked at, which is why the UTF-8 mark wins
    // even over invalid bytes. Without a mark, UTF-8 needs at least one multi-byte sequence and no
    // invalid one, so plain ASCII goes to the code page. Texts holding null characters are built
    // with an explicit length, as the constructor would otherwise stop at the first.
    struct Row {
        const char* name;
        std::string bytes;
        E expected;
    } rows[] = {
        {"UTF-16 LE mark", std::string("\xFF\xFE[\0t\0", 6), E::Utf16},
        {"UTF-16 LE without a mark", std::string("[\0t\0", 4), E::Utf16},
        {"odd size, not UTF-16", std::string("[\0t", 3), E::CodePage},
        {"UTF-8 mark", "\xEF\xBB\xBF[messages]\r\n003=Ready\r\n", E::Utf8},
        {"UTF-8 mark before invalid bytes", "\xEF\xBB\xBF\xE4", E::Utf8},
        {"UTF-8 without mark", "003=Bereit \xE2\x9C\x93\r\n", E::Utf8},
        {"four-byte sequence", "x=\xF0\x9F\x98\x80", E::Utf8},
        {"plain ASCII", "[messages]\r\n003=Ready\r\n", E::CodePage},
        {"empty", "", E::CodePage},
        {"Windows-1252 umlaut",
         "003=Schlie\xDF"
         "en",
         E::CodePage},
        {"cut sequence at the end", "x=\xE2\x9C", E::CodePage},
        {"lone continuation byte", "x=\x80", E::CodePage},
        {"overlong slash", "x=\xC0\xAF", E::CodePage},
        {"overlong three-byte", "x=\xE0\x80\xAF", E::CodePage},
        {"surrogate", "x=\xED\xA0\x80", E::CodePage},
        {"past U+10FFFF", "x=\xF4\x90\x80\x80", E::CodePage},
        {"UTF-16 BE mark", std::string("\xFE\xFF\0[", 4), E::Utf16Be},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(detect(r.bytes), r.expected);
    }
}

TEST(LanguageFileEncoding, Utf16LeDecodesWithOrWithoutItsMark) {
    const auto decode16 = [](const std::string& bytes) {
        return decodeUtf16Le(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    };
    // The bytes 13 27 are the unit 0x2713, low byte first. A mark is dropped, and the odd byte
    // left over in the third case becomes U+FFFD.
    EXPECT_EQ(decode16(std::string("\xFF\xFE[\0\x13\x27", 6)), u"[\u2713");
    EXPECT_EQ(decode16(std::string("[\0\x13\x27", 4)), u"[\u2713");
    EXPECT_EQ(decode16(std::string("[\0x", 3)), u"[\uFFFD");
    EXPECT_EQ(decode16(""), u"");
}

// Read as the profile functions read it, which know the mark of UTF-16 BE too.
TEST(LanguageFileEncoding, Utf16BeWithItsMarkDecodes) {
    const auto decode16 = [](const std::string& bytes) {
        return decodeUtf16Be(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    };
    // The same unit with its bytes the other way round, 27 13. The next case ends in half a unit,
    // which becomes U+FFFD.
    EXPECT_EQ(decode16(std::string("\xFE\xFF\0[\x27\x13", 6)), u"[\u2713");
    EXPECT_EQ(decode16(std::string("\xFE\xFF\0[\0", 5)), u"[\uFFFD");
    EXPECT_EQ(decode16("\xFE\xFF"), u"");
}

TEST(LanguageFileEncoding, Utf8DecodesToUtf16) {
    EXPECT_EQ(decode("Bereit \xE2\x9C\x93"), u"Bereit \u2713");
    EXPECT_EQ(decode("\xEF\xBB\xBF\xC3\xA9t\xC3\xA9"), u"\u00E9t\u00E9"); // the mark is dropped
    EXPECT_EQ(decode("\xF0\x9F\x98\x80"), u"\U0001F600");                 // a surrogate pair
    // E4 announces two more bytes but b is none of them, so it alone is replaced and b survives.
    // The cut E2 9C at the end gives two replacements, one for each byte. The literal is split
    // before b because b is a hex digit and would be taken into the escape.
    EXPECT_EQ(decode("a\xE4"
                     "b\xE2\x9C"),
              u"a\uFFFD"
              "b\uFFFD\uFFFD");
    EXPECT_EQ(decode(""), u"");
}

TEST(ProfileText, ReadAsTheProfileFunctionsRead) {
    // Covers the oddities of the format in one text. Keys before the first header belong to a
    // section with an empty name, the first of two equal keys wins, and the value starts after the
    // first equals sign. One matching pair of quotes is removed and the blanks inside it stay,
    // while a lone quote is kept as text.
    const auto sections = parseProfileText(u"orphan=1\r\n"
                                           u"; 003=comment\r\n"
                                           u"  [ Messages ]  \r\n"
                                           u"  003 =  Bereit  \r\n"
                                           u"004=\"  quoted  \"\r\n"
                                           u"005='single'\r\n"
                                           u"006=\"unmatched\r\n"
                                           u"007=\"\r\n"
                                           u"008=a=b\r\n"
                                           u"no value\r\n"
                                           u"003=second\r\n"
                                           u"[broken\r\n"
                                           u"010=x\n" // a bare LF ends a line too
                                           u"011=last");
    // An absent key and a key without a value both read as empty, so those rows show what a lookup
    // returns, not whether the line was stored.
    struct Row {
        const char16_t* section;
        const char16_t* key;
        const char16_t* value;
    } rows[] = {
        {u"messages", u"003", u"Bereit"}, // names without regard to case, blanks trimmed
        {u"messages", u"004", u"  quoted  "},
        {u"messages", u"005", u"single"},
        {u"messages", u"006", u"\"unmatched"},
        {u"messages", u"007", u"\""},
        {u"messages", u"008", u"a=b"},
        {u"messages", u"no value", u""},
        {u"messages", u"; 003", u""},
        {u"messages", u"[broken", u""}, // a header without ']' is a key line
        {u"messages", u"010", u"x"},
        {u"messages", u"011", u"last"},
        {u"", u"orphan", u"1"},
        {u"controls", u"003", u""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.key, r.key + std::char_traits<char16_t>::length(r.key)));
        EXPECT_EQ(profileValue(sections, r.section, r.key, 512), r.value);
    }
}

// A CR ends a line as the profile functions read it, alone (as old Mac editors write) or
// before its LF.
TEST(ProfileText, ACarriageReturnEndsALine) {
    // The second text mixes CR LF, a lone CR and a lone LF, and has no line end after its last
    // value.
    for (const char16_t* text : {u"[translation]\rlang=Deutsch\r[messages]\r003=Bereit\r",
                                 u"[translation]\r\nlang=Deutsch\r[messages]\n003=Bereit"}) {
        const auto sections = parseProfileText(text);
        EXPECT_EQ(profileValue(sections, u"translation", u"lang", 512), u"Deutsch");
        EXPECT_EQ(profileValue(sections, u"messages", u"003", 512), u"Bereit");
    }
}

TEST(ProfileText, FirstSectionOfANameAndTheBufferLimit) {
    // The limit of 512 counts a terminator, so at most 511 characters come back and the 600 here
    // are cut.
    const std::u16string longValue(600, u'x');
    const auto sections =
        parseProfileText(u"[a]\r\n1=first\r\n[A]\r\n1=second\r\n2=only here\r\n"
                         u"[b]\r\n1=" +
                         longValue + u"\r\n2=\"" + std::u16string(511, u'y') + u"\"\r\n");
    EXPECT_EQ(profileValue(sections, u"a", u"1", 512), u"first");
    EXPECT_EQ(profileValue(sections, u"a", u"2", 512), u""); // only the first [a] is read
    EXPECT_EQ(profileValue(sections, u"b", u"1", 512), std::u16string(511, u'x'));
    // The quoted value is 513 characters with its quotes. All 511 inside come back, so the quotes
    // must be removed before the value is cut.
    EXPECT_EQ(profileValue(sections, u"b", u"2", 512), std::u16string(511, u'y'));
    // A limit of 0 leaves no room even for the terminator and gives an empty value.
    EXPECT_EQ(profileValue(sections, u"b", u"1", 0), u"");
}

TEST(ProfileText, Numbers) {
    // Reading stops at the first character that is not a digit, after an optional plus. Text
    // without leading digits gives 0, and so does a negative number.
    const std::pair<std::u16string, uint32_t> rows[] = {
        {u"1031", 1031}, {u"+7", 7}, {u"3082 Spanish", 3082}, {u"", 0}, {u"abc", 0}, {u"-5", 0},
    };
    for (const auto& [text, n] : rows)
        EXPECT_EQ(profileNumber(text), n);
}
