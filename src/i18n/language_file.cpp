/*
 * Recognises the encoding of a language file from its bytes and reads INI text by the rules of the
 * Windows profile functions. parseProfileText takes text already in UTF-16 and keeps duplicate
 * sections and keys, with the quotes still on the values. profileValue then settles which
 * duplicate counts, strips the quotes and cuts the length, while profileNumber reads the number at
 * the start of a value.
 */
#include "i18n/language_file.h"

#include <algorithm>

namespace {

bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r';
}

std::u16string_view trimmed(std::u16string_view s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Folds ASCII letters only, so names that differ in the case of other letters, such as Ä and ä,
// count as different.
char16_t foldCase(char16_t c) {
    return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
}

bool sameName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (foldCase(a[i]) != foldCase(b[i]))
            return false;
    return true;
}

} // namespace

LanguageFileEncoding detectLanguageFileEncoding(const uint8_t* bytes, size_t size) {
    if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE)
        return LanguageFileEncoding::Utf16;
    if (size >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF)
        return LanguageFileEncoding::Utf16Be;
    // Without its mark, UTF-16 shows in the zero high byte of the first character, which a
    // text in any 8-bit encoding never has.
    if (size >= 2 && size % 2 == 0 && bytes[0] != 0 && bytes[1] == 0)
        return LanguageFileEncoding::Utf16;
    if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        return LanguageFileEncoding::Utf8;
    if (!isUtf8(bytes, size))
        return LanguageFileEncoding::CodePage;
    // Plain ASCII is valid UTF-8 too, so a byte of 0x80 or above is needed to choose UTF-8.
    const bool beyondAscii = std::any_of(bytes, bytes + size, [](uint8_t b) { return b >= 0x80; });
    return beyondAscii ? LanguageFileEncoding::Utf8 : LanguageFileEncoding::CodePage;
}

std::vector<ProfileSection> parseProfileText(std::u16string_view text) {
    std::vector<ProfileSection> sections;
    sections.push_back({});
    while (!text.empty()) {
        const size_t end = text.find_first_of(u"\r\n"); // a CR alone ends a line too
        std::u16string_view line = trimmed(text.substr(0, end));
        // For CRLF only the CR is consumed here; the LF then yields an empty line, which is
        // skipped below.
        text.remove_prefix(end == std::u16string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == u';')
            continue;
        if (line.front() == u'[') {
            // The last ] closes the name, so [a]b] names the section "a]b"; a line without any ]
            // falls through and is taken as a key.
            const size_t close = line.rfind(u']');
            if (close != std::u16string_view::npos) {
                sections.push_back({std::u16string(trimmed(line.substr(1, close - 1))), {}});
                continue;
            }
        }
        const size_t equals = line.find(u'=');
        if (equals == std::u16string_view::npos) {
            sections.back().keys.emplace_back(line, u"");
        } else {
            sections.back().keys.emplace_back(trimmed(line.substr(0, equals)),
                                              trimmed(line.substr(equals + 1)));
        }
    }
    return sections;
}

std::u16string profileValue(const std::vector<ProfileSection>& sections,
                            std::u16string_view section, std::u16string_view key,
                            size_t bufferUnits) {
    for (const ProfileSection& s : sections) {
        if (!sameName(s.name, section))
            continue;
        for (const auto& [name, written] : s.keys) {
            if (!sameName(name, key))
                continue;
            std::u16string_view value = written;
            // The length test keeps a lone quote from being taken as both ends of a pair.
            if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
                value.back() == value.front())
                value = value.substr(1, value.size() - 2);
            // One unit is left for the terminator of the imitated buffer: with 4 units, "abcd"
            // becomes "abc".
            return std::u16string(value.substr(0, bufferUnits > 0 ? bufferUnits - 1 : 0));
        }
        return {}; // only the first section of the name counts
    }
    return {};
}

uint32_t profileNumber(std::u16string_view value) {
    uint32_t n = 0;
    if (!value.empty() && value.front() == u'+')
        value.remove_prefix(1);
    // Stops at the first character that is not a digit: "12ab" gives 12 and "-5" gives 0. A number
    // too large wraps modulo 2^32.
    for (char16_t c : value) {
        if (c < u'0' || c > u'9')
            break;
        n = n * 10 + uint32_t(c - u'0');
    }
    return n;
}
