// Sum files come with downloads, so their reader takes any bytes a file can hold.
#include "join/sum_files.h"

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
    const std::u16string hex = hexText(md5 ? e.md5.data() : e.sha.data(), size);
    // Behind a folder, since a name may begin with what a line of the other form starts with.
    if (!same(parseSumLine(hex + u" *dl/" + e.name), e) ||
        !same(parseSumLine(tagOf(e.kind) + u" (dl/" + e.name + u") = " + hex), e))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (const auto entries = readSumFile(data, size))
        for (const ChecksumEntry& e : *entries)
            checkRoundTrip(e);
    return 0;
}
