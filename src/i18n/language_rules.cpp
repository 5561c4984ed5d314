/*
 * Converts between escaped and real control characters, and picks a language from a list of ids.
 * Both searches return an index into the caller's list, or -1, and nothing here keeps state
 * between calls.
 */
#include "i18n/language_rules.h"

std::u16string unescapeText(std::u16string_view value) {
    std::u16string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\' && i + 1 < value.size()) {
            const char16_t letter = value[i + 1];
            const char16_t control = letter == u'n'   ? u'\n'
                                     : letter == u'r' ? u'\r'
                                     : letter == u't' ? u'\t'
                                                      : 0;
            // Backslash itself has no escape: of two backslashes before an n, the first stays and
            // the second forms the LF.
            if (control) {
                out += control;
                ++i;
                continue;
            }
        }
        out += value[i];
    }
    return out;
}

std::u16string escapeText(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        if (c == u'\n')
            out += u"\\n";
        else if (c == u'\r')
            out += u"\\r";
        else if (c == u'\t')
            out += u"\\t";
        else
            out += c;
    }
    return out;
}

int pickUiLanguageIndex(const std::vector<uint32_t>& laids, uint16_t u) {
    const uint32_t primary = u & 0xFFu;
    int candidate = -1;
    for (size_t i = 0; i < laids.size(); ++i) {
        const uint32_t laid = laids[i];
        if (laid == u)
            return int(i);
        // With u = 0x0407 and the list 0x0807, 0x0007, candidate is first 0, then 1: a bare
        // primary id replaces an earlier candidate, while a relative found later replaces nothing.
        if (laid == primary) {
            candidate = int(i);
        } else if ((laid & 0xFFu) == primary && candidate < 0) {
            candidate = int(i);
        }
    }
    return candidate;
}

int findLanguageIndex(const std::vector<uint32_t>& laids, uint32_t id) {
    for (size_t i = 0; i < laids.size(); ++i)
        if (laids[i] == id)
            return int(i);
    return -1;
}
