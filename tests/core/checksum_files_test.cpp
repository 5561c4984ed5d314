#include "join/checksum_check.h"
#include "join/checksum_files.h"
#include "join/crc32.h"
#include "join/sha1.h"
#include "join/sha256.h"
#include "join/sha512.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> bytesOf(const std::string& s) {
    return {s.begin(), s.end()};
}

std::vector<uint8_t> utf16(const std::u16string& text, bool little) {
    std::vector<uint8_t> out =
        little ? std::vector<uint8_t>{0xFF, 0xFE} : std::vector<uint8_t>{0xFE, 0xFF};
    for (char16_t c : text) {
        out.push_back(uint8_t(little ? c : c >> 8));
        out.push_back(uint8_t(little ? c >> 8 : c));
    }
    return out;
}

uint32_t crcOf(const std::string& data) {
    uint32_t v = crc32Start;
    crc32Update(reinterpret_cast<const uint8_t*>(data.data()), data.size(), v);
    return v ^ crc32Start;
}

Md5Digest md5Of(const std::string& data) {
    Md5Context c;
    md5Init(c);
    md5Update(c, reinterpret_cast<const uint8_t*>(data.data()), data.size());
    Md5Digest d;
    md5FinalDigest(c, d);
    return d;
}

template <class Context, class Digest>
Digest shaOf(const std::string& data, void (*init)(Context&),
             void (*update)(Context&, const uint8_t*, size_t), void (*final)(Context&, Digest&)) {
    Context c;
    init(c);
    update(c, reinterpret_cast<const uint8_t*>(data.data()), data.size());
    Digest d;
    final(c, d);
    return d;
}
Sha1Digest sha1Of(const std::string& data) {
    return shaOf(data, sha1Init, sha1Update, sha1Final);
}
Sha256Digest sha256Of(const std::string& data) {
    return shaOf(data, sha256Init, sha256Update, sha256Final);
}
Sha512Digest sha512Of(const std::string& data) {
    return shaOf(data, sha512Init, sha512Update, sha512Final);
}

template <size_t size> std::string hex(const std::array<uint8_t, size>& d) {
    std::string s;
    for (uint8_t b : d) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", b);
        s += two;
    }
    return s;
}

std::string hex(uint32_t crc) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", crc);
    return text;
}

const std::u16string folder = u"D:\\dl\\";

// What part n of the series x.bin holds.
std::string partData(int n) {
    return "part " + std::to_string(n) + std::string(size_t(n) * 7, char('a' + n % 26));
}

std::string partName(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "x.bin.%03d", n);
    return name;
}

// An .sfv and an md5sum listing of the given parts, as they were before any damage.
std::string sfvOf(const std::vector<int>& parts) {
    std::string text = "; made by a test\r\n";
    for (int n : parts)
        text += partName(n) + "   " + hex(crcOf(partData(n))) + "\r\n";
    return text;
}

std::string md5sumOf(const std::vector<int>& parts) {
    std::string text;
    for (int n : parts)
        text += hex(md5Of(partData(n))) + " *" + partName(n) + "\n";
    return text;
}

// A sha1sum, sha256sum or sha512sum listing (`bits` 1, 256 or 512) of the given parts, or of
// the whole file x.bin when `whole`, in the tag format when `tag`.
std::string sumOf(int bits, const std::vector<int>& parts, bool tag = false, bool whole = false) {
    const auto value = [&](const std::string& data) {
        return bits == 1     ? hex(sha1Of(data))
               : bits == 256 ? hex(sha256Of(data))
                             : hex(sha512Of(data));
    };
    const auto line = [&](const std::string& name, const std::string& data) {
        return tag ? "SHA" + std::to_string(bits) + " (" + name + ") = " + value(data) + "\n"
                   : value(data) + "  " + name + "\n";
    };
    std::string text, all;
    for (int n : parts) {
        all += partData(n);
        if (!whole)
            text += line(partName(n), partData(n));
    }
    return whole ? line("x.bin", all) : text;
}

// The md5sum line of the whole file x.bin, parts 1 to `last`, under the given name.
std::string wholeMd5Line(int last, const std::string& name = "x.bin") {
    std::string whole;
    for (int n = 1; n <= last; ++n)
        whole += partData(n);
    return hex(md5Of(whole)) + "  " + name + "\n";
}

std::vector<int> upTo(int last) {
    std::vector<int> parts;
    for (int n = 1; n <= last; ++n)
        parts.push_back(n);
    return parts;
}

// A join of listed parts (names in the folder D:\dl, the ending number saying which part a
// file holds) and the checksum files beside the first, judged as a complete join judges them.
struct Join {
    std::vector<std::u16string> listed;
    std::vector<int> damaged = {}; // parts whose bytes differ from what was split
    bool appendMode = false;
    std::u16string output = u"E:\\out\\x.bin";
    bool crcOn = true, md5On = true;

    ChecksumJoin join() const {
        ChecksumJoin j;
        for (const std::u16string& name : listed)
            j.partPaths.push_back(folder + name);
        j.outputPath = appendMode ? j.partPaths[0] : output;
        return j;
    }

    // Files are given by name and text; no text: it cannot be read.
    ChecksumVerdict
    verdict(const std::vector<std::pair<std::u16string, std::optional<std::string>>>& files) const {
        const ChecksumJoin j = join();
        std::vector<std::u16string> names;
        for (const auto& [name, text] : files)
            names.push_back(name);
        ChecksumPlan plan = checksumPlanFor(j);
        for (const ChecksumFileToRead& file : checksumFilesToRead(names, j)) {
            const auto& text = std::find_if(files.begin(), files.end(), [&](const auto& f) {
                                   return f.first == file.name;
                               })->second;
            if (!text) {
                addUnreadableChecksumFile(plan, file);
                continue;
            }
            const auto bytes = bytesOf(*text);
            addChecksumFile(plan, file, bytes.data(), bytes.size());
        }
        // What the copy computes: only what was started.
        JoinHashing hashing;
        startHashingFor(hashing, plan, crcOn, md5On);
        std::string whole;
        for (const std::u16string& name : listed) {
            const int n = std::stoi(std::string(name.end() - 3, name.end()));
            std::string data = partData(n);
            if (std::find(damaged.begin(), damaged.end(), n) != damaged.end())
                data[2] ^= 1;
            if (hashing.crcOn)
                hashing.partCrcs.push_back(crcOf(data));
            if (hashing.partMd5On)
                hashing.partMd5s.push_back(md5Of(data));
            if (hashing.sha1.partsOn)
                hashing.sha1.parts.push_back(sha1Of(data));
            if (hashing.sha256.partsOn)
                hashing.sha256.parts.push_back(sha256Of(data));
            if (hashing.sha512.partsOn)
                hashing.sha512.parts.push_back(sha512Of(data));
            whole += data;
        }
        const auto* bytes = reinterpret_cast<const uint8_t*>(whole.data());
        if (hashing.crcOn)
            hashing.crc = crcOf(whole) ^ crc32Start;
        if (hashing.md5On)
            md5Update(hashing.md5, bytes, whole.size());
        if (hashing.sha1.wholeOn)
            sha1Update(hashing.sha1.whole, bytes, whole.size());
        if (hashing.sha256.wholeOn)
            sha256Update(hashing.sha256.whole, bytes, whole.size());
        if (hashing.sha512.wholeOn)
            sha512Update(hashing.sha512.whole, bytes, whole.size());
        return verifyChecksums(plan, hashing, finalWholeDigests(hashing));
    }
};

std::vector<std::u16string> listed(const std::vector<int>& parts) {
    std::vector<std::u16string> names;
    for (int n : parts) {
        const std::string name = partName(n);
        names.emplace_back(name.begin(), name.end());
    }
    return names;
}

} // namespace

TEST(Crc32Combine, EqualsOnePassOverAnySplit) {
    std::mt19937 random(7);
    std::string data(300000, '\0');
    for (char& c : data)
        c = char(random());
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        // Cuts anywhere, empty pieces and pieces shorter than a folding step included.
        std::vector<size_t> cuts = {0, data.size()};
        for (int k = 0; k < round % 7; ++k)
            cuts.push_back(random() % (data.size() + 1));
        if (round % 5 == 0)
            cuts.push_back(cuts.back()); // an empty piece
        std::sort(cuts.begin(), cuts.end());
        uint32_t combined = crcOf("");
        for (size_t k = 0; k + 1 < cuts.size(); ++k) {
            const std::string piece = data.substr(cuts[k], cuts[k + 1] - cuts[k]);
            combined = crc32Combine(combined, crcOf(piece), piece.size());
        }
        EXPECT_EQ(combined, crcOf(data));
    }
    EXPECT_EQ(crc32Combine(crcOf("abc"), crcOf(""), 0), crcOf("abc"));
    EXPECT_EQ(crc32Combine(crcOf("1234"), crcOf("56789"), 5), 0xCBF43926u);
}

TEST(ChecksumFiles, Encodings) {
    const std::u16string text = u"line one\r\nl\u00e9ne \U0001F600\n\nlast";
    const std::vector<std::u16string> expected = {u"line one", u"l\u00e9ne \U0001F600", u"",
                                                  u"last"};
    const std::string utf8 = "line one\r\nl\xc3\xa9ne \xf0\x9f\x98\x80\n\nlast";
    struct Row {
        const char* name;
        std::vector<uint8_t> data;
    } rows[] = {
        {"UTF-8", bytesOf(utf8)},
        {"UTF-8 with a byte-order mark", bytesOf("\xef\xbb\xbf" + utf8)},
        {"UTF-16 LE", utf16(text, true)},
        {"UTF-16 BE", utf16(text, false)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(checksumFileLines(r.data.data(), r.data.size()), expected);
    }
    // Behind a UTF-8 mark, bytes that are not UTF-8 read as U+FFFD, which no hex digit and no
    // listed name holds; without one the text is in the ANSI code page (here ISO 8859-1).
    const std::string broken = "a\n\xc0\xaf\n\xed\xa0\x80"
                               "b\n\xe2\x82";
    const auto marked = bytesOf("\xef\xbb\xbf" + broken), unmarked = bytesOf(broken);
    EXPECT_EQ(checksumFileLines(marked.data(), marked.size()),
              (std::vector<std::u16string>{u"a", u"\uFFFD\uFFFD", u"\uFFFD\uFFFD\uFFFDb",
                                           u"\uFFFD\uFFFD"}));
    EXPECT_EQ(checksumFileLines(unmarked.data(), unmarked.size()),
              (std::vector<std::u16string>{u"a", u"\u00c0\u00af", u"\u00ed\u00a0\u0080b",
                                           u"\u00e2\u0082"}));
    const CodePageDecoding system = decodeCodePage;
    decodeCodePage = [](const uint8_t*, size_t) { return std::optional<std::u16string>(); };
    EXPECT_FALSE(checksumFileLines(unmarked.data(), unmarked.size()));
    EXPECT_TRUE(checksumFileLines(marked.data(), marked.size())); // UTF-8 by its mark
    decodeCodePage = system;
    auto odd = utf16(u"x\ny", true);
    odd.push_back(0x41); // half a unit at the end
    EXPECT_EQ(checksumFileLines(odd.data(), odd.size()), (std::vector<std::u16string>{u"x", u"y"}));
}

TEST(ChecksumFiles, SfvLineGrammar) {
    struct Row {
        std::u16string line;
        std::u16string name; // empty: malformed
    } rows[] = {
        {u"abc.001 352441C2", u"abc.001"},
        {u"abc.001    352441c2", u"abc.001"},
        {u"abc.001\t352441c2  \t", u"abc.001"},
        {u"my file 2.001 352441c2", u"my file 2.001"},
        {u"sub\\dir/abc.001 352441c2", u"sub\\dir/abc.001"},
        {u"; abc.001 352441c2", u""},
        {u";352441c2", u""},
        {u"abc.001352441c2", u""},
        {u"abc.001 52441c2", u""},
        {u"abc.001 1352441c2", u""},
        {u"abc.001 35244xc2", u""},
        {u" 352441c2", u""},
        {u"dir\\ 352441c2", u""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.line.begin(), r.line.end()));
        const auto entry = parseSfvLine(r.line);
        ASSERT_EQ(entry.has_value(), !r.name.empty());
        if (entry) {
            EXPECT_EQ(entry->name, r.name);
            EXPECT_EQ(entry->crc, 0x352441C2u);
            EXPECT_EQ(entry->kind, ChecksumKind::Crc32);
        }
    }
}

TEST(ChecksumFiles, WhichFilesAreRead) {
    Join j{listed({1, 2})};
    j.output = u"E:\\out\\Film.mkv";
    const std::vector<std::u16string> names = {
        u"b.SFV",      u"a.md5",     u"x.md5.txt",    u"x.bin.001",    u"c.Md5",
        u"sfv",        u".sfv",      u"X.BIN.sfv",    u"x.binary.md5", u"film.mkv.md5",
        u"SHA256SUMS", u"a.sha1sum", u"x.bin.SHA512", u"sums.txt",     u"x.bin.sha256.asc"};
    std::vector<std::pair<std::u16string, bool>> read;
    for (const ChecksumFileToRead& f : checksumFilesToRead(names, j.join())) {
        EXPECT_EQ(f.sizeLimit, f.own ? ownChecksumFileSizeLimit : checksumFileSizeLimit);
        read.emplace_back(f.name, f.own);
    }
    // Every kind; the series' own files (by its name or the output's) first, then the others.
    EXPECT_EQ(read, (std::vector<std::pair<std::u16string, bool>>{{u"X.BIN.sfv", true},
                                                                  {u"film.mkv.md5", true},
                                                                  {u"x.bin.SHA512", true},
                                                                  {u"x.binary.md5", true},
                                                                  {u".sfv", false},
                                                                  {u"SHA256SUMS", false},
                                                                  {u"a.md5", false},
                                                                  {u"a.sha1sum", false},
                                                                  {u"b.SFV", false},
                                                                  {u"c.Md5", false}}));

    // However many others sort before them, the series' own files are all read.
    std::vector<std::u16string> many;
    for (int i = 0; i < 40; ++i)
        many.push_back(u"a" + std::u16string(1, char16_t(u'A' + i)) + u".md5");
    for (int i = 0; i < 20; ++i)
        many.push_back(u"x.bin." + std::u16string(1, char16_t(u'A' + i)) + u".md5");
    const auto files = checksumFilesToRead(many, j.join());
    ASSERT_EQ(files.size(), 20 + checksumFileCountLimit);
    EXPECT_EQ(files.front().name, u"x.bin.A.md5");
    EXPECT_EQ(files[20].name, u"aA.md5");
}

TEST(ChecksumCheck, SeriesName) {
    const std::pair<std::u16string, std::u16string> rows[] = {
        {u"D:\\dl\\x.bin.001", u"x.bin"}, {u"D:\\dl\\x.bin.0001", u"x.bin"},
        {u"D:\\dl\\x.bin", u""},          {u"D:\\dl\\x.bin.00a", u""},
        {u"D:\\dl\\.001", u""},           {u"D:\\dl\\x.bin.", u""},
    };
    for (const auto& [path, name] : rows)
        EXPECT_EQ(seriesNameOf(path), name) << std::string(path.begin(), path.end());
}

TEST(ChecksumCheck, Verdicts) {
    std::vector<std::pair<std::u16string, std::optional<std::string>>> unrelated;
    for (int i = 0; i < 16; ++i)
        unrelated.push_back({u"a" + std::u16string(1, char16_t(u'A' + i)) + u".md5",
                             hex(md5Of("x")) + "  other.bin\n"});
    std::vector<std::pair<std::u16string, std::optional<std::string>>> perPart = unrelated;
    for (int n = 1; n <= 20; ++n) {
        const std::string name = partName(n) + ".md5";
        perPart.push_back({std::u16string(name.begin(), name.end()), md5sumOf({n})});
    }
    auto withSeries = unrelated;
    withSeries.push_back({u"x.bin.sfv", sfvOf(upTo(4))});
    const std::string justOverOneMiB = sfvOf(upTo(4)) + std::string(1 << 20, ';');
    Join appended{listed(upTo(4))};
    appended.appendMode = true;
    Join elsewhere{{u"x.bin.001", u"x.bin.002", u"more\\x.bin.003"}};
    Join damaged3{listed(upTo(4)), {3}};
    Join noneShown{listed(upTo(4))};
    noneShown.crcOn = noneShown.md5On = false;
    const std::string tagMd5 = "MD5 (x.bin.001) = " + hex(md5Of(partData(1))) + "\n";

    struct Row {
        const char* name;
        Join join;
        std::vector<std::pair<std::u16string, std::optional<std::string>>> files;
        std::u16string text;
    } rows[] = {
        {"every part in order",
         {listed(upTo(4))},
         {{u"x.bin.sfv", sfvOf(upTo(4))}},
         u"Files joined and verified against x.bin.sfv."},
        {"another order",
         {listed({1, 3, 2, 4})},
         {{u"x.bin.sfv", sfvOf(upTo(4))}},
         u"Not verified: the parts are not listed once each in the order of x.bin.sfv!"},
        {"a part listed twice",
         {listed({1, 2, 2, 3, 4})},
         {{u"x.bin.sfv", sfvOf(upTo(4))}},
         u"Not verified: the parts are not listed once each in the order of x.bin.sfv!"},
        {"the last part missing",
         {listed(upTo(3))},
         {{u"x.bin.sfv", sfvOf(upTo(4))}},
         u"Not verified: x.bin.sfv names parts that are not in the list!"},
        {"only the first part named, the third damaged",
         damaged3,
         {{u"x.bin.sfv", sfvOf({1})}},
         u"Not verified: x.bin.sfv has no entry for some parts in the list!"},
        {"a damaged part",
         damaged3,
         {{u"x.bin.sfv", sfvOf(upTo(4))}},
         u"1 part(s) do not match x.bin.sfv!"},
        {"entries in two files together",
         {listed(upTo(4))},
         {{u"x.bin.sfv", sfvOf({1, 2})}, {u"x.bin.md5", md5sumOf({3, 4})}},
         u"Files joined and verified against x.bin.md5, x.bin.sfv."},
        {"another download's file naming the parts",
         {listed(upTo(4))},
         {{u"downloads.sfv", sfvOf(upTo(4))}},
         u"Files joined and verified against downloads.sfv."},
        {"the whole file, in another order",
         {listed({1, 3, 2, 4})},
         {{u"x.bin.md5", wholeMd5Line(4)}},
         u"The joined file does not match x.bin.md5!"},
        {"the whole file, a part missing from the list and the file",
         {listed(upTo(3))},
         {{u"x.bin.md5", wholeMd5Line(3)}},
         u"Files joined and verified against x.bin.md5."},
        {"the whole file beside part entries that leave some out",
         {listed(upTo(4))},
         {{u"x.bin.md5", wholeMd5Line(4) + md5sumOf({1})}},
         u"Files joined and verified against x.bin.md5."},
        {"the whole file in the folder of the checksum file",
         {listed(upTo(4))},
         {{u"x.bin.md5", wholeMd5Line(4, "./x.bin")}},
         u"Files joined and verified against x.bin.md5."},
        {"the whole file in another folder is not the output",
         {listed(upTo(4))},
         {{u"x.bin.md5", wholeMd5Line(2, "sub/x.bin")}},
         u"Files joined successfully!"},
        {"a part by its path in another folder",
         elsewhere,
         {{u"x.bin.sfv", sfvOf({1, 2}) + "more\\" + sfvOf({3}).substr(18) +
                             "sub/x.bin.003 00000000\n" + "../dl/x.bin.002 00000000\n"}},
         u"1 part(s) do not match x.bin.sfv!"},
        {"a part in another folder without its path",
         elsewhere,
         {{u"x.bin.sfv", sfvOf({1, 2}) + "sub/" + sfvOf({3}).substr(18)}},
         u"Not verified: x.bin.sfv has no entry for some parts in the list!"},
        {"append mode, the first part as it was",
         appended,
         {{u"x.bin.sfv", sfvOf(upTo(4))}},
         u"Files joined and verified against x.bin.sfv."},
        {"append mode writes no x.bin",
         appended,
         {{u"x.bin.md5", wholeMd5Line(2)}},
         u"Files joined successfully!"},
        {"the series' file after sixteen others", damaged3, withSeries,
         u"1 part(s) do not match x.bin.sfv!"},
        {"twenty per-part files",
         {listed(upTo(20)), {18}},
         perPart,
         u"1 part(s) do not match x.bin.018.md5!"},
        {"nothing of the series", {listed(upTo(4))}, unrelated, u"Files joined successfully!"},
        {"an own file that cannot be read",
         {listed(upTo(4))},
         {{u"x.bin.sfv", std::nullopt}, {u"other.sfv", std::nullopt}},
         u"Not verified: x.bin.sfv could not be read!"},
        {"an own file that cannot be read, the rest short",
         {listed(upTo(4))},
         {{u"x.bin.sfv", std::nullopt}, {u"x.bin.md5", md5sumOf({1})}},
         u"Not verified: x.bin.sfv could not be read!"},
        {"an own file that cannot be read, the whole file verified",
         {listed(upTo(4))},
         {{u"x.bin.sfv", std::nullopt}, {u"x.bin.md5", wholeMd5Line(4)}},
         u"Files joined and verified against x.bin.md5."},
        {"another's file that cannot be read",
         {listed(upTo(4))},
         {{u"other.sfv", std::nullopt}},
         u"Files joined successfully!"},
        {"an own file over one mebibyte",
         {listed(upTo(4))},
         {{u"x.bin.sfv", justOverOneMiB}},
         u"Files joined and verified against x.bin.sfv."},
        {"another's file over one mebibyte",
         {listed(upTo(4))},
         {{u"other.sfv", justOverOneMiB}},
         u"Files joined successfully!"},
        {"an own file over sixteen mebibytes",
         {listed(upTo(4))},
         {{u"x.bin.sfv", sfvOf(upTo(4)) + std::string(16 << 20, ';')}},
         u"Not verified: x.bin.sfv could not be read!"},
        {"sha256sum of every part",
         {listed(upTo(4))},
         {{u"x.bin.sha256", sumOf(256, upTo(4))}},
         u"Files joined and verified against x.bin.sha256."},
        {"sha1sum and sha512sum --tag of every part, the boxes off",
         noneShown,
         {{u"x.bin.sha1sum", sumOf(1, upTo(4))}, {u"x.bin.sha512", sumOf(512, upTo(4), true)}},
         u"Files joined and verified against x.bin.sha1sum, x.bin.sha512."},
        {"a damaged part by SHA-1, SHA-256 and SHA-512, the series' own files first",
         damaged3,
         {{u"SHA1SUMS", sumOf(1, upTo(4))},
          {u"x.bin.sha256", sumOf(256, upTo(4), true)},
          {u"x.bin.sha512sum", sumOf(512, {3})}},
         u"1 part(s) do not match x.bin.sha256, x.bin.sha512sum, SHA1SUMS!"},
        {"the whole file by SHA-256, in another order",
         {listed({1, 3, 2, 4})},
         {{u"x.bin.sha256", sumOf(256, upTo(4), false, true)}},
         u"The joined file does not match x.bin.sha256!"},
        {"the whole file by SHA-512 and SHA-1, a part missing from the list and the files",
         {listed(upTo(3))},
         {{u"SHA512SUMS", sumOf(512, upTo(3), true, true) + sumOf(512, {7})},
          {u"x.bin.sha1", sumOf(1, upTo(3), false, true)}},
         u"Files joined and verified against x.bin.sha1, SHA512SUMS."},
        {"a SHA256SUMS that lists other files too",
         {listed(upTo(4))},
         {{u"SHA256SUMS", "SHA256 (other.iso) = " + hex(sha256Of("other")) + "\n" +
                              sumOf(256, upTo(4)) + hex(sha256Of("x")) + "  notes.txt\n"}},
         u"Files joined and verified against SHA256SUMS."},
        {"an .md5 in the tag format, with MD5 not shown",
         noneShown,
         {{u"x.bin.md5", tagMd5 + md5sumOf({2, 3, 4})}},
         u"Files joined and verified against x.bin.md5."},
        {"SHA-256 lines in an .md5, and MD5 lines in a SHA256SUMS",
         damaged3,
         {{u"x.bin.md5", sumOf(256, {3})}, {u"SHA256SUMS", md5sumOf(upTo(4))}},
         u"1 part(s) do not match x.bin.md5, SHA256SUMS!"},
        {"names in any case",
         {listed(upTo(4))},
         {{u"X.BIN.SFV", "X.BIN.001 00000000\n"}},
         u"1 part(s) do not match X.BIN.SFV!"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const ChecksumVerdict v = r.join.verdict(r.files);
        EXPECT_EQ(checksumVerdictText(v), r.text);
        EXPECT_EQ(joinStands(v), r.text.starts_with(u"Files joined"));
    }
}

TEST(ChecksumCheck, AnEntryOfAPartNamesOneValue) {
    // Several values for one part in one file: one of them at least is wrong, and two are
    // all that is kept.
    Join j{listed(upTo(2))};
    std::string contradicting = sfvOf(upTo(2));
    for (uint32_t value = 0; value < 1000; ++value)
        contradicting += "x.bin.001 " + hex(value) + "\n";
    const ChecksumJoin join = j.join();
    ChecksumPlan plan = checksumPlanFor(join);
    const auto bytes = bytesOf(contradicting);
    addChecksumFile(plan, {u"x.bin.sfv", true}, bytes.data(), bytes.size());
    EXPECT_EQ(plan.expectations.size(), 3u);
    const ChecksumVerdict v = j.verdict({{u"x.bin.sfv", contradicting}});
    EXPECT_EQ(v.mismatchedParts, (std::vector<int32_t>{0}));
    // Only the whole file listed: no MD5 per part is needed.
    plan = checksumPlanFor(join);
    const auto whole = bytesOf(wholeMd5Line(2) + wholeMd5Line(2));
    addChecksumFile(plan, {u"x.bin.md5", true}, whole.data(), whole.size());
    EXPECT_EQ(plan.expectations.size(), 1u); // repeated lines count once
}

// Only what the boxes show and the entries ask for is computed: of each kind, the whole file's
// value, each part's, or both.
TEST(ChecksumCheck, HashesStartedForAPlan) {
    struct Row {
        const char* name;
        std::string md5, sha256; // the texts of x.bin.md5 and x.bin.sha256; empty: none
        bool crcShown, md5Shown;
        std::vector<bool> on; // crc, md5, part md5, sha1, sha256 whole, sha256 parts, sha512
    } rows[] = {
        {"nothing asked, nothing shown", "", "", false, false, {0, 0, 0, 0, 0, 0, 0}},
        {"the boxes only", "", "", true, true, {1, 1, 0, 0, 0, 0, 0}},
        {"the whole file's MD5, not shown",
         wholeMd5Line(2),
         "",
         true,
         false,
         {1, 1, 0, 0, 0, 0, 0}},
        {"the parts' MD5s", md5sumOf({1}), "", false, false, {0, 1, 1, 0, 0, 0, 0}},
        {"the parts' SHA-256s", "", sumOf(256, {1, 2}), false, false, {0, 0, 0, 0, 0, 1, 0}},
        {"the whole file's SHA-256 and a part's",
         "",
         sumOf(256, {1}) + sumOf(256, {1, 2}, 1, 1),
         false,
         true,
         {0, 1, 0, 0, 1, 1, 0}},
        {"another file's SHA-256",
         "",
         hex(sha256Of("x")) + "  other.bin\n",
         false,
         false,
         {0, 0, 0, 0, 0, 0, 0}},
    };
    const Join j{listed(upTo(2))};
    const ChecksumJoin join = j.join();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ChecksumPlan plan = checksumPlanFor(join);
        for (const auto& [name, text] :
             {std::pair{u"x.bin.md5", r.md5}, {u"x.bin.sha256", r.sha256}}) {
            const auto bytes = bytesOf(text);
            addChecksumFile(plan, {name, true}, bytes.data(), bytes.size());
        }
        JoinHashing hashing;
        startHashingFor(hashing, plan, r.crcShown, r.md5Shown);
        EXPECT_EQ((std::vector<bool>{hashing.crcOn, hashing.md5On, hashing.partMd5On,
                                     hashing.sha1.wholeOn || hashing.sha1.partsOn,
                                     hashing.sha256.wholeOn, hashing.sha256.partsOn,
                                     hashing.sha512.wholeOn || hashing.sha512.partsOn}),
                  r.on);
    }
}

TEST(ChecksumCheck, AnsiCodePage) {
    // As a Windows program writing in code page 1252 leaves it.
    const std::u16string first = u"D:\\dl\\Caf\u00e9.avi.001",
                         second = u"D:\\dl\\Caf\u00e9.avi.002";
    const std::string sfv = "Caf\xe9.avi.001 " + hex(crcOf("one")) + "\r\nCaf\xe9.avi.002 " +
                            hex(crcOf("two")) + "\r\n";
    const auto bytes = bytesOf(sfv);
    const ChecksumJoin join{{first, second}, u"D:\\dl\\Caf\u00e9.avi"};
    JoinHashing hashing;
    startHashing(hashing, true, false);
    hashing.partCrcs = {crcOf("one"), crcOf("two")};
    hashing.crc = crcOf("onetwo") ^ crc32Start;
    const auto judge = [&] {
        ChecksumPlan plan = checksumPlanFor(join);
        const auto files = checksumFilesToRead({u"Caf\u00e9.avi.sfv"}, join);
        addChecksumFile(plan, files.at(0), bytes.data(), bytes.size());
        return checksumVerdictText(verifyChecksums(plan, hashing, {}));
    };
    EXPECT_EQ(judge(), u"Files joined and verified against Caf\u00e9.avi.sfv.");
    // Bytes the code page does not hold: the file cannot be read.
    const CodePageDecoding system = decodeCodePage;
    decodeCodePage = [](const uint8_t*, size_t) { return std::optional<std::u16string>(); };
    EXPECT_EQ(judge(), u"Not verified: Caf\u00e9.avi.sfv could not be read!");
    decodeCodePage = system;
}
