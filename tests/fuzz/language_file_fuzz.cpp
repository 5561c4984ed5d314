// Language files read by the program itself: encoding detection, UTF-8 and UTF-16 decoding and the
// INI reading, on any bytes.
#include "i18n/language_file.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const LanguageFileEncoding encoding = detectLanguageFileEncoding(data, size);
    const std::u16string text = decodeUtf8(data, size);
    if (text.size() > size || decodeUtf16Le(data, size).size() > (size + 1) / 2)
        std::abort();
    // Valid UTF-8 without a mark decodes without replacements, unless it spells U+FFFD itself.
    const bool marked = size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF;
    if (encoding == LanguageFileEncoding::Utf8 && !marked &&
        text.find(u'\xFFFD') != std::u16string::npos) {
        bool spelt = false;
        for (size_t i = 0; i + 2 < size; ++i)
            spelt = spelt || (data[i] == 0xEF && data[i + 1] == 0xBF && data[i + 2] == 0xBD);
        if (!spelt)
            std::abort();
    }
    const auto sections = parseProfileText(text);
    for (const char16_t* section : {u"translation", u"messages", u""}) {
        for (const char16_t* key : {u"lang", u"laid", u"003", u""}) {
            const std::u16string value = profileValue(sections, section, key, 512);
            if (value.size() > 511)
                std::abort();
            (void)profileNumber(value);
        }
    }
    return 0;
}
