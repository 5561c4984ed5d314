#include "join/sum_files.h"

#include <iterator>

namespace {

struct Tag {
    std::u16string_view name;
    ChecksumKind kind;
};

constexpr Tag tags[] = {
    {u"MD5", ChecksumKind::Md5},
    {u"SHA1", ChecksumKind::Sha1},
    {u"SHA256", ChecksumKind::Sha256},
    {u"SHA512", ChecksumKind::Sha512},
};

bool equalIgnoringCase(std::u16string_view a, std::u16string_view b) {
    return foldAsciiLetters(a) == foldAsciiLetters(b);
}

std::optional<ChecksumKind> kindOfHexLength(size_t digits) {
    for (const Tag& tag : tags)
        if (2 * digestSize(tag.kind) == digits)
            return tag.kind;
    return std::nullopt;
}

// The entry of a kind for a name and its hex value, or none when no file name is left or the
// value is not all hex digits of the kind's length.
std::optional<ChecksumEntry> entryOf(ChecksumKind kind, std::u16string_view name,
                                     std::u16string_view hex) {
    if (fileNameOf(name).empty() || hex.size() != 2 * digestSize(kind))
        return std::nullopt;
    ChecksumEntry entry;
    entry.name = std::u16string(name);
    entry.kind = kind;
    uint8_t* digest = kind == ChecksumKind::Md5 ? entry.md5.data() : entry.sha.data();
    if (!readHex(hex, digest, digestSize(kind)))
        return std::nullopt;
    return entry;
}

// `<TAG> (<name>) = <hex>`: the hex value runs to the end of the line, so the name ends at the
// last ") = ", and may itself hold one.
std::optional<ChecksumEntry> parseTagLine(std::u16string_view line) {
    for (const Tag& tag : tags) {
        if (line.size() <= tag.name.size() + 2 || line.substr(0, tag.name.size()) != tag.name ||
            line.substr(tag.name.size(), 2) != u" (")
            continue;
        const std::u16string_view rest = line.substr(tag.name.size() + 2);
        const size_t close = rest.rfind(u") = ");
        if (close == std::u16string_view::npos)
            return std::nullopt;
        return entryOf(tag.kind, rest.substr(0, close), rest.substr(close + 4));
    }
    return std::nullopt;
}

} // namespace

bool isSumFileName(std::u16string_view fileName) {
    // .md5 files are not among them: checksumKindOf names those, which are read the same way.
    static constexpr std::u16string_view endings[] = {u".SHA1",      u".SHA1SUM", u".SHA256",
                                                      u".SHA256SUM", u".SHA512",  u".SHA512SUM"};
    static constexpr std::u16string_view lists[] = {u"MD5SUMS", u"SHA1SUMS", u"SHA256SUMS",
                                                    u"SHA512SUMS"};
    fileName = fileNameOf(fileName);
    for (std::u16string_view list : lists)
        if (equalIgnoringCase(fileName, list))
            return true;
    for (std::u16string_view ending : endings)
        if (fileName.size() >= ending.size() &&
            equalIgnoringCase(fileName.substr(fileName.size() - ending.size()), ending))
            return true;
    return false;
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

std::optional<ChecksumEntry> parseSumLine(std::u16string_view line) {
    if (auto entry = parseTagLine(line))
        return entry;
    const size_t space = line.find(u' ');
    if (space == std::u16string_view::npos || space + 2 >= line.size() ||
        (line[space + 1] != u' ' && line[space + 1] != u'*'))
        return std::nullopt;
    const auto kind = kindOfHexLength(space);
    if (!kind)
        return std::nullopt;
    return entryOf(*kind, line.substr(space + 2), line.substr(0, space));
}

std::optional<std::vector<ChecksumEntry>> readSumFile(const uint8_t* data, size_t size) {
    const auto lines = checksumFileLines(data, size);
    if (!lines)
        return std::nullopt;
    std::vector<ChecksumEntry> entries;
    for (const std::u16string& line : *lines)
        if (auto entry = parseSumLine(line))
            entries.push_back(std::move(*entry));
    return entries;
}
