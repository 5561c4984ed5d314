#include "verify/checksum_files.h"

#include "i18n/language_file.h"

#include <algorithm>
#include <cstring>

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

bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

struct NameKind {
    std::u16string_view text;
    ChecksumKind kind;
};

// The kinds of checksum files by the endings of their names, and of the lists by their names.
constexpr NameKind endings[] = {
    {u".MD5", ChecksumKind::Md5},       {u".SFV", ChecksumKind::Crc32},
    {u".SHA1", ChecksumKind::Sha1},     {u".SHA1SUM", ChecksumKind::Sha1},
    {u".SHA256", ChecksumKind::Sha256}, {u".SHA256SUM", ChecksumKind::Sha256},
    {u".SHA512", ChecksumKind::Sha512}, {u".SHA512SUM", ChecksumKind::Sha512},
};
constexpr NameKind lists[] = {
    {u"MD5SUMS", ChecksumKind::Md5},
    {u"SHA1SUMS", ChecksumKind::Sha1},
    {u"SHA256SUMS", ChecksumKind::Sha256},
    {u"SHA512SUMS", ChecksumKind::Sha512},
};

const NameKind* endingOf(std::u16string_view fileName) {
    for (const NameKind& e : endings)
        if (fileName.size() >= e.text.size() &&
            foldAsciiLetters(fileName.substr(fileName.size() - e.text.size())) == e.text)
            return &e;
    return nullptr;
}

// The entry for a name taken from a line, or none when it holds no file name.
std::optional<ChecksumEntry> entryNamed(std::u16string_view name, ChecksumKind kind) {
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

using Encoding = ChecksumLines::Encoding;

// The text of one line's bytes; none when they are in no encoding the file can have.
std::optional<std::u16string> decodedLine(Encoding encoding, const std::string& line) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(line.data());
    switch (encoding) {
    case Encoding::Utf16Le:
    case Encoding::Utf16Be: {
        std::u16string text;
        text.reserve(line.size() / 2);
        for (size_t i = 0; i + 1 < line.size(); i += 2)
            text += encoding == Encoding::Utf16Le ? char16_t(bytes[i] | bytes[i + 1] << 8)
                                                  : char16_t(bytes[i] << 8 | bytes[i + 1]);
        return text;
    }
    case Encoding::Utf8Marked:
        return decodeUtf8(bytes, line.size());
    case Encoding::Unknown:
    case Encoding::Plain:
        break;
    }
    if (isUtf8(bytes, line.size()))
        return decodeUtf8(bytes, line.size());
    return decodeCodePage(bytes, line.size());
}

void endLine(ChecksumLines& lines, const LineSink& sink) {
    const bool overlong = lines.overlong;
    lines.overlong = false;
    if (overlong) {
        lines.pending.clear();
        return;
    }
    auto text = decodedLine(lines.encoding, lines.pending);
    lines.pending.clear();
    if (!text) {
        lines.undecodable = true;
        return;
    }
    if (!text->empty() && text->back() == u'\r')
        text->pop_back();
    sink(*text);
}

void keep(ChecksumLines& lines, const uint8_t* bytes, size_t count) {
    if (lines.overlong)
        return;
    if (lines.pending.size() + count > checksumLineLimit) {
        lines.overlong = true;
        lines.pending.clear();
        return;
    }
    lines.pending.append(reinterpret_cast<const char*>(bytes), count);
}

// Where the next line end is in 8-bit text: LF or NUL; `size` when there is none.
size_t lineEnd(const uint8_t* data, size_t size) {
    const void* lf = std::memchr(data, '\n', size);
    const size_t before = lf ? size_t(static_cast<const uint8_t*>(lf) - data) : size;
    const void* nul = std::memchr(data, 0, before);
    return nul ? size_t(static_cast<const uint8_t*>(nul) - data) : before;
}

// The bytes after the mark, split at the line ends.
void splitLines(ChecksumLines& lines, const uint8_t* data, size_t size, const LineSink& sink) {
    if (lines.encoding != Encoding::Utf16Le && lines.encoding != Encoding::Utf16Be) {
        while (size > 0 && !lines.undecodable) {
            const size_t end = lineEnd(data, size);
            keep(lines, data, end);
            if (end == size)
                return;
            endLine(lines, sink);
            data += end + 1, size -= end + 1;
        }
        return;
    }
    for (size_t i = 0; i < size && !lines.undecodable; ++i) {
        const uint8_t b = data[i];
        if (lines.firstByte < 0) {
            lines.firstByte = b;
            continue;
        }
        const uint8_t bytes[2] = {uint8_t(lines.firstByte), b};
        lines.firstByte = -1;
        const char16_t unit = lines.encoding == Encoding::Utf16Le
                                  ? char16_t(bytes[0] | bytes[1] << 8)
                                  : char16_t(bytes[0] << 8 | bytes[1]);
        if (unit == u'\n' || unit == 0)
            endLine(lines, sink);
        else
            keep(lines, bytes, 2);
    }
}

// Tells the encoding by the mark once three bytes (or the whole file) are there.
void tellEncoding(ChecksumLines& lines, const LineSink& sink, bool atEnd) {
    const std::string& p = lines.pending;
    if (p.size() < 3 && !atEnd)
        return;
    const auto byte = [&](size_t i) { return i < p.size() ? uint8_t(p[i]) : 0; };
    size_t mark = 0;
    if (byte(0) == 0xFF && byte(1) == 0xFE && p.size() >= 2)
        lines.encoding = Encoding::Utf16Le, mark = 2;
    else if (byte(0) == 0xFE && byte(1) == 0xFF && p.size() >= 2)
        lines.encoding = Encoding::Utf16Be, mark = 2;
    else if (byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF)
        lines.encoding = Encoding::Utf8Marked, mark = 3;
    else
        lines.encoding = Encoding::Plain;
    const std::string first = p.substr(mark);
    lines.pending.clear();
    splitLines(lines, reinterpret_cast<const uint8_t*>(first.data()), first.size(), sink);
}

} // namespace

std::u16string foldAsciiLetters(std::u16string_view name) {
    std::u16string folded(name);
    for (char16_t& c : folded)
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - u'a' + u'A');
    return folded;
}

bool readHex(std::u16string_view digits, uint8_t* bytes, size_t size) {
    if (digits.size() < 2 * size)
        return false;
    for (size_t i = 0; i < size; ++i) {
        const int high = hexValue(digits[2 * i]), low = hexValue(digits[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes[i] = uint8_t(high << 4 | low);
    }
    return true;
}

size_t digestSize(ChecksumKind kind) {
    switch (kind) {
    case ChecksumKind::Crc32:
        return 4;
    case ChecksumKind::Md5:
        return 16;
    case ChecksumKind::Sha1:
        return 20;
    case ChecksumKind::Sha256:
        return 32;
    case ChecksumKind::Sha512:
        return 64;
    }
    return 0;
}

NameFolding foldFileName = foldAsciiLetters;
CodePageDecoding decodeCodePage = latin1;

std::optional<ChecksumKind> checksumKindOf(std::u16string_view fileName) {
    fileName = fileNameOf(fileName);
    const std::u16string folded = foldAsciiLetters(fileName);
    for (const NameKind& list : lists)
        if (folded == list.text)
            return list.kind;
    if (const NameKind* ending = endingOf(fileName))
        return ending->kind;
    return std::nullopt;
}

std::u16string_view describedFileOf(std::u16string_view fileName) {
    fileName = fileNameOf(fileName);
    const NameKind* ending = endingOf(fileName);
    if (!ending || ending->kind == ChecksumKind::Crc32)
        return {};
    return fileName.substr(0, fileName.size() - ending->text.size());
}

std::u16string_view fileNameOf(std::u16string_view path) {
    const size_t separator = path.find_last_of(u"\\/");
    return separator == std::u16string_view::npos ? path : path.substr(separator + 1);
}

void feedLines(ChecksumLines& lines, const uint8_t* data, size_t size, const LineSink& sink) {
    if (lines.encoding == Encoding::Unknown) {
        // The mark is the first bytes; until they are all there, they wait with the others.
        const size_t taken = std::min(size, size_t(3) - std::min(lines.pending.size(), size_t(3)));
        lines.pending.append(reinterpret_cast<const char*>(data), taken);
        data += taken, size -= taken;
        tellEncoding(lines, sink, false);
        if (lines.encoding == Encoding::Unknown)
            return;
    }
    splitLines(lines, data, size, sink);
}

void endLines(ChecksumLines& lines, const LineSink& sink) {
    if (lines.encoding == Encoding::Unknown)
        tellEncoding(lines, sink, true);
    lines.firstByte = -1; // half a unit at the end
    if (!lines.undecodable && (!lines.pending.empty() || lines.overlong))
        endLine(lines, sink);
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
