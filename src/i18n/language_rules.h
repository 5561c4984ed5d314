// The rules of language files that need no file: unescaping and choosing a language.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Turns the pairs \n, \r and \t into LF, CR and TAB; any other backslash stays.
std::u16string unescapeText(std::u16string_view value);
// The other way: LF, CR and TAB written as \n, \r and \t.
std::u16string escapeText(std::u16string_view text);

// A language id whose primary language (its low byte) is English.
inline bool denotesEnglish(uint32_t id) {
    return (id & 0xFF) == 9;
}

// The index of the listed language (by laid, in listing order) that best matches the user's
// interface language: an exact match, else the last file made for the primary language,
// else the first file sharing the primary language; -1 when none.
int pickUiLanguageIndex(const std::vector<uint32_t>& laids, uint16_t uiLanguage);

// The first listed language with this id, or -1.
int findLanguageIndex(const std::vector<uint32_t>& laids, uint32_t id);
