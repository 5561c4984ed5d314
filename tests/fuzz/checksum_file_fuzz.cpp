// Checksum files come with downloads, so their readers take any bytes a file can hold.
#include "join/checksum_check.h"
#include "join/checksum_files.h"

#include <cstdlib>

namespace {

std::u16string hexText(const uint8_t* bytes, size_t size) {
    static const char16_t digits[] = u"0123456789abcdef";
    std::u16string text;
    for (size_t i = 0; i < size; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

// What was read, written back in the file's own form, reads back the same.
void checkRoundTrip(const ChecksumEntry& e) {
    if (e.name.empty() || e.name.find_first_of(u"\\/") != std::u16string::npos)
        std::abort();
    std::optional<ChecksumEntry> again;
    if (e.kind == ChecksumKind::Md5) {
        again = parseMd5Line(hexText(e.md5.data(), e.md5.size()) + u" *" + e.name);
    } else {
        const uint8_t crc[4] = {uint8_t(e.crc >> 24), uint8_t(e.crc >> 16), uint8_t(e.crc >> 8),
                                uint8_t(e.crc)};
        // Behind a folder, since a name may begin with the ';' that starts a comment line.
        again = parseSfvLine(u"dl\\" + e.name + u" " + hexText(crc, 4));
    }
    if (!again || again->name != e.name || again->crc != e.crc || again->md5 != e.md5)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::u16string> parts = {u"C:\\dl\\a.001", u"C:\\dl\\A.002", u"D:\\b.003"};
    const ChecksumTargets targets = checksumTargets(parts, u"C:\\out\\a");
    ChecksumPlan plan;
    for (ChecksumKind kind : {ChecksumKind::Md5, ChecksumKind::Crc32}) {
        const std::vector<ChecksumEntry> entries = readChecksumFile(data, size, kind);
        for (const ChecksumEntry& e : entries) {
            if (e.kind != kind)
                std::abort();
            checkRoundTrip(e);
        }
        addChecksumFile(plan, targets, kind == ChecksumKind::Md5 ? u"f.md5" : u"f.sfv", entries);
    }
    JoinHashing hashing;
    startHashing(hashing, true, true, needsPartMd5(plan));
    hashing.partCrcs.resize(parts.size());
    hashing.partMd5s.resize(parts.size());
    const ChecksumVerdict verdict = verifyChecksums(plan, hashing, Md5Digest{});
    for (int32_t part : verdict.mismatchedParts)
        if (part < 0 || size_t(part) >= parts.size())
            std::abort();
    if (verdict.counted)
        (void)checksumVerdictText(verdict);
    return 0;
}
