// Language values: unescaping, the placeholder check and formatting with any catalogue
// template of the formatting kinds.
#include "i18n/format.h"
#include "i18n/language_rules.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string value(size / 2, u'\0');
    for (size_t i = 0; i < value.size(); ++i)
        value[i] = char16_t(data[2 * i] | data[2 * i + 1] << 8);
    const std::u16string unescaped = unescapeText(value);
    if (unescaped.size() > value.size())
        std::abort();
    const std::u16string a = formatText(unescaped, u"Files added: %d", {7});
    const std::u16string b =
        formatText(unescaped, u"Path:\t %s\r\nSize:\t %s\r\nOrdinal:\t %d\r\nStatus:\t %s",
                   {u"C:\\x.001", u"1KB", 1, u"ok"});
    const std::u16string c = formatText(unescaped, u"About %s", {u"Kelvane"});
    // A template is used only when it matches, else the built-in text.
    if (!placeholdersMatch(unescaped, u"Files added: %d") && a != u"Files added: 7")
        std::abort();
    if (!placeholdersMatch(unescaped, u"About %s") && c != u"About Kelvane")
        std::abort();
    (void)b;
    return 0;
}
