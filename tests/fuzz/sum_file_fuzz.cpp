// Sum files come with downloads, so their reader takes any bytes a file can hold.
#include "../core/test_util.h"
#include "base/paths.h"
#include "verify/sum_files.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

std::u16string hexText16(const uint8_t* bytes, size_t size) {
    const std::string text = hexText(bytes, size);
    return {text.begin(), text.end()};
}

std::u16string tagOf(ChecksumKind kind) {
    switch (kind) {
    case ChecksumKind::Md5:
        return u"MD5";
    case ChecksumKind::Sha1:
        return u"SHA1";
    case ChecksumKind::Sha256:
        return u"SHA256";
    case ChecksumKind::Sha512:
        return u"SHA512";
    case ChecksumKind::Crc32:
        break;
    }
    std::abort(); // a sum file holds no CRC-32
}

bool same(const std::optional<ChecksumEntry>& a, const ChecksumEntry& b) {
    // A tag line names its own kind, whatever the file's; the other form takes the file's.
    return a && a->name == u"dl/" + b.name && a->kind == b.kind && a->md5 == b.md5 &&
           a->sha == b.sha && a->crc == 0;
}

// What was read, written back in either form, reads back the same; the bytes past the
// digest's length stay 0.
void checkRoundTrip(const ChecksumEntry& e) {
    if (fileNameOf(e.name).empty())
        std::abort();
    const bool md5 = e.kind == ChecksumKind::Md5;
    const size_t size = digestSize(e.kind);
    for (size_t i = md5 ? 0 : size; i < e.sha.size(); ++i)
        if (e.sha[i])
            std::abort();
    if (!md5 && e.md5 != Md5Digest{})
        std::abort();
    const std::u16string hex = hexText16(md5 ? e.md5.data() : e.sha.data(), size);
    // Behind a folder, since a name may begin with what a line of the other form starts with.
    if (!same(parseSumLine(hex + u" *dl/" + e.name, e.kind), e) ||
        !same(parseSumLine(tagOf(e.kind) + u" (dl/" + e.name + u") = " + hex, ChecksumKind::Md5),
              e) ||
        !same(parseSumLine(tagOf(e.kind) + u"(dl/" + e.name + u")= " + hex, ChecksumKind::Sha1), e))
        std::abort();
}

std::optional<std::vector<std::u16string>> linesOf(const uint8_t* data, size_t size, size_t piece) {
    std::vector<std::u16string> lines;
    TextLines reading;
    const LineSink sink = [&](std::u16string_view line) { lines.emplace_back(line); };
    for (size_t at = 0; at < size; at += piece)
        feedLines(reading, data + at, std::min(piece, size - at), sink);
    endLines(reading, sink);
    if (reading.undecodable)
        return std::nullopt;
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The lines do not depend on the pieces the bytes come in.
    const auto lines = linesOf(data, size, size + 1);
    const size_t piece = size ? 1 + data[0] % 7 : 1;
    if (linesOf(data, size, piece) != lines)
        std::abort();
    if (!lines)
        return 0;
    for (const std::u16string& line : *lines) {
        if (line.size() > textLineLimit)
            std::abort();
        for (ChecksumKind kind :
             {ChecksumKind::Md5, ChecksumKind::Sha1, ChecksumKind::Sha256, ChecksumKind::Sha512}) {
            if (const auto entry = parseSumLine(line, kind))
                checkRoundTrip(*entry);
            if (const auto entry = parseLoneValue(line, kind, u"x.bin"))
                if (entry->kind != kind || entry->name != u"x.bin")
                    std::abort();
        }
    }
    return 0;
}
