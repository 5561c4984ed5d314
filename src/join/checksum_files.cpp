/*
 * Turns the raw bytes of a checksum file into lines of text and, for the .sfv format, into entries
 * of a name and a CRC-32. readSfvFile has checksumFileLines pick the encoding and split the text,
 * then passes each line to parseSfvLine, which works from the end of the line because the name may
 * itself hold spaces. Undecodable text fails the whole file, while a malformed line costs only
 * itself. File name folding and code page decoding go through two replaceable function pointers,
 * the only state shared here.
 */
#include "join/checksum_files.h"

#include "i18n/language_file.h"

namespace {

int hexValue(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Folds with the ASCII mapping rather than foldFileName, so the extension test does not depend on
// which mapping is installed.
bool endsWithIgnoringCase(std::u16string_view text, std::u16string_view ending) {
    if (text.size() < ending.size())
        return false;
    return foldAsciiLetters(text.substr(text.size() - ending.size())) == foldAsciiLetters(ending);
}

bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

void dropFinalCr(std::u16string& line) {
    if (!line.empty() && line.back() == u'\r')
        line.pop_back();
}

// The entry for a name taken from a line, or none when it holds no file name.
std::optional<ChecksumEntry> entryNamed(std::u16string_view name, ChecksumKind kind) {
    // A name ending in a separator, such as "dir\", has no file name and gives no entry.
    if (fileNameOf(name).empty())
        return std::nullopt;
    ChecksumEntry entry;
    entry.name = std::u16string(name);
    entry.kind = kind;
    return entry;
}

std::optional<std::u16string> latin1(const uint8_t* bytes, size_t size) {
    return std::u16string(bytes, bytes + size);
}

} // namespace

std::u16string foldAsciiLetters(std::u16string_view name) {
    std::u16string folded(name);
    for (char16_t& c : folded)
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - u'a' + u'A');
    return folded;
}

// The caller must pass at least 2 * size digits, as the length is not checked here. After a false,
// the bytes before the bad pair are already written.
bool readHex(std::u16string_view digits, uint8_t* bytes, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        const int high = hexValue(digits[2 * i]), low = hexValue(digits[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes[i] = uint8_t(high << 4 | low);
    }
    return true;
}

// Plain globals without synchronization: replace them before another thread may call through them.
NameFolding foldFileName = foldAsciiLetters;
CodePageDecoding decodeCodePage = latin1;

std::optional<ChecksumKind> checksumKindOf(std::u16string_view fileName) {
    if (endsWithIgnoringCase(fileName, u".md5"))
        return ChecksumKind::Md5;
    if (endsWithIgnoringCase(fileName, u".sfv"))
        return ChecksumKind::Crc32;
    return std::nullopt;
}

// The result is a view into `path` and lives no longer than its text.
std::u16string_view fileNameOf(std::u16string_view path) {
    const size_t separator = path.find_last_of(u"\\/");
    return separator == std::u16string_view::npos ? path : path.substr(separator + 1);
}

std::optional<std::vector<std::u16string>> checksumFileLines(const uint8_t* data, size_t size) {
    std::u16string text;
    if (size >= 2 &&
        ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF))) {
        const bool little = data[0] == 0xFF;
        text.reserve(size / 2);
        // An odd last byte is left out, as it makes no whole UTF-16 unit.
        for (size_t i = 2; i + 1 < size; i += 2)
            text += little ? char16_t(data[i] | data[i + 1] << 8)
                           : char16_t(data[i] << 8 | data[i + 1]);
    } else if ((size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) ||
               isUtf8(data, size)) {
        text = decodeUtf8(data, size);
    } else {
        auto decoded = decodeCodePage(data, size);
        if (!decoded)
            return std::nullopt;
        text = std::move(*decoded);
    }
    std::vector<std::u16string> lines;
    // A final LF adds no empty line: "a\r\nb\n" gives "a" and "b".
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos)
            end = text.size();
        lines.emplace_back(text, start, end - start);
        dropFinalCr(lines.back());
        start = end + 1;
    }
    return lines;
}

std::optional<ChecksumEntry> parseSfvLine(std::u16string_view line) {
    while (!line.empty() && isBlank(line.back()))
        line.remove_suffix(1);
    // Ten characters are the least: a name of one, a blank and 8 digits. In "a.bin 1A2B3C4D", 14
    // long, the blank is at 5 and the digits start at 6.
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
    // The first pair of digits is the highest byte, so "1A2B3C4D" gives 0x1A2B3C4D.
    entry->crc = uint32_t(crc[0]) << 24 | uint32_t(crc[1]) << 16 | uint32_t(crc[2]) << 8 | crc[3];
    return entry;
}

std::optional<std::vector<ChecksumEntry>> readSfvFile(const uint8_t* data, size_t size) {
    const auto lines = checksumFileLines(data, size);
    if (!lines)
        return std::nullopt;
    std::vector<ChecksumEntry> entries;
    for (const std::u16string& line : *lines) {
        auto entry = parseSfvLine(line);
        if (entry)
            entries.push_back(std::move(*entry));
    }
    return entries;
}
