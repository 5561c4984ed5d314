/*
 * Tells a checksum file's kind from its name and turns one line of an .sfv file into an entry. A
 * name is cut down to its file name and case-folded, then compared with whole list names first and
 * endings second. The ending found also gives the name of the described file, by cutting that
 * ending off. Names or lines that don't fit give an empty result instead of an error.
 */
#include "verify/checksum_files.h"

#include "base/paths.h"
#include "base/text.h"

#include <algorithm>
#include <cstring>

namespace {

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
// The texts are in capitals because they are compared with folded names.
constexpr NameKind lists[] = {
    {u"MD5SUMS", ChecksumKind::Md5},
    {u"SHA1SUMS", ChecksumKind::Sha1},
    {u"SHA256SUMS", ChecksumKind::Sha256},
    {u"SHA512SUMS", ChecksumKind::Sha512},
};

// At most one ending can match, since none of them ends with another: ".SHA1" doesn't match a name
// in ".SHA1SUM".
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

} // namespace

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
    // Reached only by a value outside the enumeration.
    return 0;
}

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

std::optional<ChecksumEntry> parseSfvLine(std::u16string_view line) {
    while (!line.empty() && isBlank(line.back()))
        line.remove_suffix(1);
    // Ten characters are the least: one of name, one blank, eight digits. In "a.bin 1234ABCD", 14
    // long, the blank is at 14 - 9 = 5.
    if (line.size() < 10 || line[0] == u';' || !isBlank(line[line.size() - 9]))
        return std::nullopt;
    uint8_t crc[4];
    if (!readHex(line.substr(line.size() - 8), crc, 4))
        return std::nullopt;
    std::u16string_view name = line.substr(0, line.size() - 9);
    // Splitting from the right keeps blanks inside the name.
    while (!name.empty() && isBlank(name.back()))
        name.remove_suffix(1);
    auto entry = entryNamed(name, ChecksumKind::Crc32);
    if (!entry)
        return std::nullopt;
    // The first pair of digits is the highest byte: 12 34 AB CD gives 0x1234ABCD.
    entry->crc = uint32_t(crc[0]) << 24 | uint32_t(crc[1]) << 16 | uint32_t(crc[2]) << 8 | crc[3];
    return entry;
}
