#include "verify/sum_files.h"

#include "base/paths.h"

namespace {

struct Tag {
    std::u16string_view name;
    ChecksumKind kind;
};

constexpr Tag tags[] = {
    {u"MD5", ChecksumKind::Md5},         {u"SHA1", ChecksumKind::Sha1},
    {u"SHA256", ChecksumKind::Sha256},   {u"SHA512", ChecksumKind::Sha512},
    {u"SHA2-256", ChecksumKind::Sha256}, {u"SHA2-512", ChecksumKind::Sha512},
};

// What stands around the name: sha256sum --tag's form, and OpenSSL's.
struct TagForm {
    std::u16string_view opening, closing;
};
constexpr TagForm tagForms[] = {{u" (", u") = "}, {u"(", u")= "}};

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

// `<TAG> (<name>) = <hex>` or `<TAG>(<name>)= <hex>`: the hex value runs to the end of the
// line, so the name ends at the last ") = " (or ")= "), and may itself hold one.
std::optional<ChecksumEntry> parseTagLine(std::u16string_view line) {
    for (const Tag& tag : tags) {
        if (!line.starts_with(tag.name))
            continue;
        const std::u16string_view rest = line.substr(tag.name.size());
        for (const TagForm& form : tagForms) {
            if (!rest.starts_with(form.opening))
                continue;
            const std::u16string_view named = rest.substr(form.opening.size());
            const size_t end = named.rfind(form.closing);
            if (end == std::u16string_view::npos)
                return std::nullopt;
            return entryOf(tag.kind, named.substr(0, end), named.substr(end + form.closing.size()));
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<ChecksumEntry> parseSumLine(std::u16string_view line, ChecksumKind fileKind) {
    if (auto entry = parseTagLine(line))
        return entry;
    // The value ends at a space or a tab; a space or '*' after it marks text or binary mode,
    // and without one the name follows at once, as BSD's `md5 -r` writes it (GNU's checkers
    // read all of these).
    const size_t blank = line.find_first_of(u" \t");
    if (fileKind == ChecksumKind::Crc32 || blank == std::u16string_view::npos)
        return std::nullopt;
    size_t name = blank + 1;
    if (name < line.size() && (line[name] == u' ' || line[name] == u'*'))
        ++name;
    return entryOf(fileKind, line.substr(name), line.substr(0, blank));
}

std::optional<ChecksumEntry> parseLoneValue(std::u16string_view line, ChecksumKind kind,
                                            std::u16string_view describedName) {
    while (!line.empty() && (line.back() == u' ' || line.back() == u'\t'))
        line.remove_suffix(1);
    if (kind == ChecksumKind::Crc32)
        return std::nullopt;
    return entryOf(kind, describedName, line);
}
