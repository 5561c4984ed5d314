// Language files: their encoding, and reading their text by the same rules as the profile
// functions do (which misread UTF-8, and UTF-16 without its mark).
#pragma once

#include "base/text.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum class LanguageFileEncoding {
    Utf16,    // UTF-16 LE, with its byte-order mark or, as some editors save it, without
    Utf16Be,  // UTF-16 BE with its byte-order mark
    Utf8,     // a UTF-8 byte-order mark, or valid UTF-8 with characters beyond ASCII
    CodePage, // anything else, plain ASCII included: read in the ANSI code page, as Windows
              // reads every INI file without a byte-order mark
};

LanguageFileEncoding detectLanguageFileEncoding(const uint8_t* bytes, size_t size);

struct ProfileSection {
    std::u16string name;
    std::vector<std::pair<std::u16string, std::u16string>> keys; // name, value as written
};

// Sections and keys of an INI text as the profile functions see them: lines ended by LF, CR or
// both, names and values without the blanks around them, ';' lines as comments, keys before the
// first section in a nameless one.
std::vector<ProfileSection> parseProfileText(std::u16string_view text);

// What GetPrivateProfileStringW with a buffer of `bufferUnits` gives: the value of the first key
// of that name in the first section of that name (names compared without regard to case), without
// one pair of matching quotes around it, cut to bufferUnits - 1 units; empty when there is none.
std::u16string profileValue(const std::vector<ProfileSection>& sections,
                            std::u16string_view section, std::u16string_view key,
                            size_t bufferUnits);

// What GetPrivateProfileIntW makes of a value: its leading decimal digits, 0 for none or for a
// negative number.
uint32_t profileNumber(std::u16string_view value);
