// Checksum files come with downloads, so their readers take any bytes a file can hold.
#include "../core/test_util.h"
#include "base/paths.h"
#include "verify/checksum_check.h"
#include "verify/checksum_files.h"

#include <algorithm>
#include <cstdlib>

namespace {

std::u16string hexText16(const uint8_t* bytes, size_t size) {
    const std::string text = hexText(bytes, size);
    return {text.begin(), text.end()};
}

// What was read, written back in the file's own form, reads back the same. (The sum files'
// reader, .md5s' too, has a fuzzer of its own.)
void checkRoundTrip(const ChecksumEntry& e) {
    if (fileNameOf(e.name).empty() || e.kind != ChecksumKind::Crc32)
        std::abort();
    const uint8_t crc[4] = {uint8_t(e.crc >> 24), uint8_t(e.crc >> 16), uint8_t(e.crc >> 8),
                            uint8_t(e.crc)};
    // Behind a folder, since a name may begin with the ';' that starts a comment line.
    const auto again = parseSfvLine(u"dl\\" + e.name + u" " + hexText16(crc, 4));
    if (!again || again->name != u"dl\\" + e.name || again->crc != e.crc || again->md5 != e.md5)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ChecksumJoin join;
    join.partPaths = {u"C:\\dl\\a.001", u"C:\\dl\\A.002", u"D:\\b.003", u"C:\\dl\\a.002"};
    join.partSizes = {10, 10, 10, 5};
    join.outputPath = u"C:\\out\\a";
    ChecksumPlan plan = checksumPlanFor(join);
    // Each file read in two pieces, split where the input's first byte says.
    const size_t split = size ? data[0] % (size + 1) : 0;
    for (const char16_t* name : {u"a.md5", u"a.sfv", u"other.md5", u"a.sha256", u"a.002.sha1"}) {
        const ChecksumFileToRead file{u"C:\\dl\\", name, name[0] == u'a'};
        ChecksumFileReading reading = beginChecksumFile(file);
        feedChecksumFile(plan, reading, data, split);
        feedChecksumFile(plan, reading, data + split, size - split);
        endChecksumFile(plan, reading);
    }
    TextLines lines;
    const LineSink roundTrip = [](std::u16string_view line) {
        if (const auto entry = parseSfvLine(line))
            checkRoundTrip(*entry);
    };
    feedLines(lines, data, size, roundTrip);
    endLines(lines, roundTrip);
    for (const ChecksumExpectation& e : plan.expectations)
        if (e.target < wholeFile || e.target >= int32_t(join.partPaths.size()) ||
            e.file >= plan.files.size())
            std::abort();
    JoinHashing hashing;
    startHashingFor(hashing, plan, true, true);
    hashing.partCrcs.resize(join.partPaths.size());
    hashing.partMd5s.resize(join.partPaths.size());
    hashing.sha1.parts.resize(join.partPaths.size());
    hashing.sha256.parts.resize(join.partPaths.size());
    const ChecksumVerdict verdict = verifyChecksums(plan, hashing, WholeDigests{});
    for (int32_t part : verdict.mismatchedParts)
        if (part < 0 || size_t(part) >= join.partPaths.size())
            std::abort();
    // The list holds a.002 twice, so nothing but the whole file can verify it.
    if (verdict.outcome == ChecksumOutcome::Verified &&
        std::none_of(plan.expectations.begin(), plan.expectations.end(),
                     [](const auto& e) { return e.target == wholeFile; }))
        std::abort();
    (void)checksumVerdictText(verdict);
    return 0;
}
