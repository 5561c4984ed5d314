#include "join/checksum_files.h"

NameFolding foldFileName = foldAsciiLetters;

namespace {

bool endsWithIgnoringCase(std::u16string_view text, std::u16string_view ending) {
    if (text.size() < ending.size())
        return false;
    return foldAsciiLetters(text.substr(text.size() - ending.size())) == foldAsciiLetters(ending);
}

int hexValue(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Reads 2 * size hex digits into bytes, most significant first.
bool readHex(std::u16string_view digits, uint8_t* bytes, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        const int high = hexValue(digits[2 * i]), low = hexValue(digits[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes[i] = uint8_t(high << 4 | low);
    }
    return true;
}

bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

// A well-formed UTF-8 line (no overlong forms, no surrogates, nothing past U+10FFFF) in UTF-16.
std::optional<std::u16string> decodeUtf8(const uint8_t* p, size_t size) {
    std::u16string text;
    text.reserve(size);
    for (size_t i = 0; i < size;) {
        const uint8_t lead = p[i];
        if (lead < 0x80) {
            text += char16_t(lead);
            ++i;
            continue;
        }
        size_t length;
        uint32_t code, lowest;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, code = lead & 0x1F, lowest = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, code = lead & 0x0F, lowest = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, code = lead & 0x07, lowest = 0x10000;
        } else {
            return std::nullopt;
        }
        if (size - i < length)
            return std::nullopt;
        for (size_t k = 1; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return std::nullopt;
            code = code << 6 | (p[i + k] & 0x3F);
        }
        if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return std::nullopt;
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

void dropFinalCr(std::u16string& line) {
    if (!line.empty() && line.back() == u'\r')
        line.pop_back();
}

// The entry for a name taken from a line, or none when no file name is left.
std::optional<ChecksumEntry> entryNamed(std::u16string_view name, ChecksumKind kind) {
    name = fileNameOf(name);
    if (name.empty())
        return std::nullopt;
    ChecksumEntry entry;
    entry.name = std::u16string(name);
    entry.kind = kind;
    return entry;
}

} // namespace

std::u16string foldAsciiLetters(std::u16string_view name) {
    std::u16string folded(name);
    for (char16_t& c : folded)
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - u'a' + u'A');
    return folded;
}

std::optional<ChecksumKind> checksumKindOf(std::u16string_view fileName) {
    if (endsWithIgnoringCase(fileName, u".md5"))
        return ChecksumKind::Md5;
    if (endsWithIgnoringCase(fileName, u".sfv"))
        return ChecksumKind::Crc32;
    return std::nullopt;
}

std::u16string_view fileNameOf(std::u16string_view path) {
    const size_t separator = path.find_last_of(u"\\/");
    return separator == std::u16string_view::npos ? path : path.substr(separator + 1);
}

std::vector<std::u16string> checksumFileLines(const uint8_t* data, size_t size) {
    std::vector<std::u16string> lines;
    if (size >= 2 &&
        ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF))) {
        const bool little = data[0] == 0xFF;
        std::u16string line;
        for (size_t i = 2; i + 1 < size; i += 2) {
            const char16_t c = little ? char16_t(data[i] | data[i + 1] << 8)
                                      : char16_t(data[i] << 8 | data[i + 1]);
            if (c != u'\n') {
                line += c;
                continue;
            }
            dropFinalCr(line);
            lines.push_back(std::move(line));
            line.clear();
        }
        dropFinalCr(line);
        if (!line.empty())
            lines.push_back(std::move(line));
        return lines;
    }
    size_t start = size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF ? 3 : 0;
    while (start < size) {
        size_t end = start;
        while (end < size && data[end] != '\n')
            ++end;
        if (auto line = decodeUtf8(data + start, end - start)) {
            dropFinalCr(*line);
            lines.push_back(std::move(*line));
        }
        start = end + 1;
    }
    return lines;
}

std::optional<ChecksumEntry> parseMd5Line(std::u16string_view line) {
    if (line.size() < 35 || line[32] != u' ' || (line[33] != u' ' && line[33] != u'*'))
        return std::nullopt;
    auto entry = entryNamed(line.substr(34), ChecksumKind::Md5);
    if (!entry || !readHex(line, entry->md5.data(), entry->md5.size()))
        return std::nullopt;
    return entry;
}

std::optional<ChecksumEntry> parseSfvLine(std::u16string_view line) {
    while (!line.empty() && isBlank(line.back()))
        line.remove_suffix(1);
    if (line.size() < 10 || line[0] == u';' || !isBlank(line[line.size() - 9]))
        return std::nullopt;
    uint8_t crc[4];
    if (!readHex(line.substr(line.size() - 8), crc, 4))
        return std::nullopt;
    std::u16string_view name = line.substr(0, line.size() - 9);
    while (!name.empty() && isBlank(name.back()))
        name.remove_suffix(1);
    auto entry = entryNamed(name, ChecksumKind::Crc32);
    if (!entry)
        return std::nullopt;
    entry->crc = uint32_t(crc[0]) << 24 | uint32_t(crc[1]) << 16 | uint32_t(crc[2]) << 8 | crc[3];
    return entry;
}

std::vector<ChecksumEntry> readChecksumFile(const uint8_t* data, size_t size, ChecksumKind kind) {
    std::vector<ChecksumEntry> entries;
    for (const std::u16string& line : checksumFileLines(data, size)) {
        auto entry = kind == ChecksumKind::Md5 ? parseMd5Line(line) : parseSfvLine(line);
        if (entry)
            entries.push_back(std::move(*entry));
    }
    return entries;
}
