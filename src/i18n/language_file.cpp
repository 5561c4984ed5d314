#include "i18n/language_file.h"

namespace {

bool hasUtf8Mark(const uint8_t* bytes, size_t size) {
    return size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
}

// The length of the valid UTF-8 sequence at `i`, or 0. Overlong forms, surrogates and code
// points past U+10FFFF are not valid.
size_t sequenceAt(const uint8_t* bytes, size_t size, size_t i, char32_t& code) {
    const uint8_t lead = bytes[i];
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    size_t length;
    char32_t min;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, min = 0x80, code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, min = 0x800, code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, min = 0x10000, code = lead & 0x07;
    } else {
        return 0;
    }
    if (size - i < length)
        return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((bytes[i + k] & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (bytes[i + k] & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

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
    // Without its mark, UTF-16 shows in the zero high byte of the first character, which a
    // text in any 8-bit encoding never has.
    if (size >= 2 && size % 2 == 0 && bytes[0] != 0 && bytes[1] == 0)
        return LanguageFileEncoding::Utf16;
    if (hasUtf8Mark(bytes, size))
        return LanguageFileEncoding::Utf8;
    bool beyondAscii = false;
    for (size_t i = 0; i < size;) {
        char32_t code;
        const size_t length = sequenceAt(bytes, size, i, code);
        if (length == 0)
            return LanguageFileEncoding::CodePage;
        beyondAscii = beyondAscii || length > 1;
        i += length;
    }
    return beyondAscii ? LanguageFileEncoding::Utf8 : LanguageFileEncoding::CodePage;
}

std::u16string decodeUtf16Le(const uint8_t* bytes, size_t size) {
    size_t i = size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE ? 2 : 0;
    std::u16string text;
    text.reserve(size / 2);
    for (; i + 1 < size; i += 2)
        text += char16_t(bytes[i] | bytes[i + 1] << 8);
    if (i < size)
        text += u'\uFFFD';
    return text;
}

bool isUtf8(const uint8_t* bytes, size_t size) {
    for (size_t i = 0; i < size;) {
        char32_t code;
        const size_t length = sequenceAt(bytes, size, i, code);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::u16string decodeUtf8(const uint8_t* bytes, size_t size) {
    std::u16string text;
    text.reserve(size);
    for (size_t i = hasUtf8Mark(bytes, size) ? 3 : 0; i < size;) {
        char32_t code;
        const size_t length = sequenceAt(bytes, size, i, code);
        if (length == 0) {
            text += u'\xFFFD';
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            code -= 0x10000;
            text += char16_t(0xD800 + (code >> 10));
            text += char16_t(0xDC00 + (code & 0x3FF));
        } else {
            text += char16_t(code);
        }
        i += length;
    }
    return text;
}

std::vector<ProfileSection> parseProfileText(std::u16string_view text) {
    std::vector<ProfileSection> sections;
    sections.push_back({});
    while (!text.empty()) {
        const size_t end = text.find(u'\n');
        std::u16string_view line = trimmed(text.substr(0, end));
        text.remove_prefix(end == std::u16string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == u';')
            continue;
        if (line.front() == u'[') {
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
            if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
                value.back() == value.front())
                value = value.substr(1, value.size() - 2);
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
    for (char16_t c : value) {
        if (c < u'0' || c > u'9')
            break;
        n = n * 10 + uint32_t(c - u'0');
    }
    return n;
}
