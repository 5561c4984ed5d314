#include "join/checksum_check.h"
#include "join/checksum_files.h"
#include "join/crc32.h"

#include <gtest/gtest.h>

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

std::string hex(const Md5Digest& d) {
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

// Three parts and the whole file, hashed as a complete join hashes them.
struct Series {
    std::vector<std::string> parts = {"first part ", "", "and the last one"};
    std::vector<std::u16string> paths = {u"D:\\in\\Movie.avi.001", u"D:\\in\\Movie.avi.002",
                                         u"D:\\in\\Movie.avi.003"};
    std::u16string output = u"E:\\out\\Movie.avi";
    JoinHashing hashing;
    Md5Digest wholeMd5;

    Series() {
        startHashing(hashing, true, true, true);
        std::string whole;
        for (size_t i = 0; i < parts.size(); ++i) {
            hashing.partCrcs.push_back(crcOf(parts[i]));
            hashing.partMd5s.push_back(md5Of(parts[i]));
            whole += parts[i];
        }
        hashing.crc = crcOf(whole) ^ crc32Start;
        wholeMd5 = md5Of(whole);
    }

    std::string md5sumOutput() const {
        std::string whole;
        for (const auto& p : parts)
            whole += p;
        std::string text = hex(md5Of(whole)) + "  Movie.avi\n";
        for (size_t i = 0; i < parts.size(); ++i)
            text += hex(md5Of(parts[i])) + " *movie.avi.00" + char('1' + i) + "\n";
        return text;
    }

    std::string sfv() const {
        std::string text = "; made by a test\r\n";
        for (size_t i = 0; i < parts.size(); ++i)
            text +=
                std::string("MOVIE.AVI.00") + char('1' + i) + "   " + hex(crcOf(parts[i])) + "\r\n";
        return text;
    }

    ChecksumPlan plan(const std::vector<std::pair<std::u16string, std::string>>& files) const {
        const ChecksumTargets targets = checksumTargets(paths, output);
        ChecksumPlan plan;
        for (const auto& [name, text] : files) {
            const auto data = bytesOf(text);
            addChecksumFile(plan, targets, name,
                            readChecksumFile(data.data(), data.size(), *checksumKindOf(name)));
        }
        return plan;
    }

    ChecksumVerdict verify(const std::vector<std::pair<std::u16string, std::string>>& files) const {
        return verifyChecksums(plan(files), hashing, wholeMd5);
    }
};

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
    // Bytes that are not UTF-8 read as U+FFFD, which no hex digit and no listed name holds.
    const auto broken = bytesOf("a\n\xc0\xaf\n\xed\xa0\x80"
                                "b\n\xe2\x82");
    EXPECT_EQ(checksumFileLines(broken.data(), broken.size()),
              (std::vector<std::u16string>{u"a", u"\uFFFD\uFFFD", u"\uFFFD\uFFFD\uFFFDb",
                                           u"\uFFFD\uFFFD"}));
    auto odd = utf16(u"x\ny", true);
    odd.push_back(0x41); // half a unit at the end
    EXPECT_EQ(checksumFileLines(odd.data(), odd.size()), (std::vector<std::u16string>{u"x", u"y"}));
}

TEST(ChecksumFiles, Md5LineGrammar) {
    const std::u16string digits = u"900150983cd24fb0d6963f7d28e17f72";
    struct Row {
        std::u16string line;
        std::u16string name; // empty: malformed
    } rows[] = {
        {digits + u"  abc.001", u"abc.001"},
        {digits + u" *abc.001", u"abc.001"},
        {u"900150983CD24FB0D6963F7D28E17F72  Name With Spaces.bin", u"Name With Spaces.bin"},
        {digits + u"  /home/user/dl/abc.001", u"abc.001"},
        {digits + u"  C:\\dl\\abc.001", u"abc.001"},
        {digits + u" abc.001", u""}, // one space only
        {digits + u"\tabc.001", u""},
        {digits.substr(1) + u"  abc.001", u""}, // 31 digits
        {u"g00150983cd24fb0d6963f7d28e17f72  abc.001", u""},
        {digits + u"  ", u""},
        {digits + u"  dir/", u""},
        {u"\\" + digits + u"  abc.001", u""}, // md5sum's escaped form
        {u"MD5 (abc.001) = " + digits, u""},
        {u"", u""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.line.begin(), r.line.end()));
        const auto entry = parseMd5Line(r.line);
        ASSERT_EQ(entry.has_value(), !r.name.empty());
        if (entry) {
            EXPECT_EQ(entry->name, r.name);
            EXPECT_EQ(hex(entry->md5), "900150983cd24fb0d6963f7d28e17f72");
            EXPECT_EQ(entry->kind, ChecksumKind::Md5);
        }
    }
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
        {u"sub\\dir/abc.001 352441c2", u"abc.001"},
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
    std::vector<std::u16string> names = {u"b.SFV", u"a.md5", u"x.md5.txt", u"movie.avi.001",
                                         u"c.Md5", u"sfv",   u".sfv"};
    EXPECT_EQ(checksumFilesToRead(names, true, true),
              (std::vector<std::u16string>{u".sfv", u"a.md5", u"b.SFV", u"c.Md5"}));
    EXPECT_EQ(checksumFilesToRead(names, false, true),
              (std::vector<std::u16string>{u"a.md5", u"c.Md5"}));
    EXPECT_EQ(checksumFilesToRead(names, true, false),
              (std::vector<std::u16string>{u".sfv", u"b.SFV"}));
    EXPECT_TRUE(checksumFilesToRead(names, false, false).empty());
    std::vector<std::u16string> many;
    for (int i = 0; i < 40; ++i)
        many.push_back(u"f" + std::u16string(1, char16_t(u'A' + i)) + u".md5");
    const auto read = checksumFilesToRead(many, true, true);
    ASSERT_EQ(read.size(), checksumFileCountLimit);
    EXPECT_EQ(read.front(), u"fA.md5");
}

TEST(ChecksumCheck, EveryValueMatches) {
    Series s;
    const ChecksumPlan plan = s.plan({{u"movie.md5", s.md5sumOutput()}, {u"movie.sfv", s.sfv()}});
    EXPECT_EQ(plan.expectations.size(), 7u); // the whole file's MD5, three MD5s, three CRCs
    EXPECT_TRUE(needsPartMd5(plan));
    const ChecksumVerdict v = verifyChecksums(plan, s.hashing, s.wholeMd5);
    EXPECT_TRUE(v.counted);
    EXPECT_TRUE(v.matches());
    EXPECT_EQ(checksumVerdictText(v), u"Files joined and verified against movie.md5, movie.sfv.");
}

TEST(ChecksumCheck, Mismatches) {
    Series s;
    s.hashing.partCrcs[2] ^= 1;
    s.hashing.partMd5s[2][5] ^= 1;
    ChecksumVerdict v = s.verify({{u"a.md5", s.md5sumOutput()}, {u"b.sfv", s.sfv()}});
    EXPECT_EQ(v.mismatchedParts, (std::vector<int32_t>{2}));
    EXPECT_EQ(checksumVerdictText(v), u"1 part(s) do not match a.md5, b.sfv!");

    Series whole;
    whole.wholeMd5[0] ^= 1;
    v = whole.verify({{u"a.md5", whole.md5sumOutput()}, {u"b.sfv", whole.sfv()}});
    EXPECT_TRUE(v.mismatchedParts.empty());
    EXPECT_EQ(checksumVerdictText(v), u"The joined file does not match a.md5!");

    // Several values for one part in one file: one of them at least is wrong, and two are
    // all that is kept.
    std::string contradicting = "Movie.avi.001 " + hex(crcOf(s.parts[0])) + "\n";
    for (uint32_t value = 0; value < 1000; ++value)
        contradicting += "movie.avi.001 " + hex(value) + "\n";
    EXPECT_EQ(s.plan({{u"c.sfv", contradicting}}).expectations.size(), 2u);
    v = s.verify({{u"c.sfv", contradicting}});
    EXPECT_EQ(v.mismatchedParts, (std::vector<int32_t>{0}));
}

TEST(ChecksumCheck, WhichEntriesCount) {
    Series s;
    // Other files, a malformed line and the checksum file itself are no part of the join.
    const std::string unrelated =
        hex(md5Of("x")) + "  other.bin\n" + "garbage\n" + hex(md5Of("y")) + "  movie.md5\n";
    ChecksumPlan plan = s.plan({{u"x.md5", unrelated}});
    EXPECT_TRUE(plan.files.empty());
    EXPECT_FALSE(verifyChecksums(plan, s.hashing, s.wholeMd5).counted);

    // Only the whole file listed: no MD5 per part is needed.
    const std::string whole = s.md5sumOutput().substr(0, s.md5sumOutput().find('\n') + 1);
    plan = s.plan({{u"x.md5", unrelated}, {u"w.md5", whole + whole}});
    EXPECT_EQ(plan.files, std::vector<std::u16string>{u"w.md5"});
    EXPECT_EQ(plan.expectations.size(), 1u); // repeated lines count once
    EXPECT_FALSE(needsPartMd5(plan));

    // With CRC-32 off, an .sfv that crept into a plan does not count.
    Series noCrc;
    noCrc.hashing.crcOn = false;
    EXPECT_FALSE(noCrc.verify({{u"b.sfv", noCrc.sfv()}}).counted);

    // In append mode the output is the first part: its entry describes that part.
    Series append;
    append.output = append.paths[0];
    plan = append.plan({{u"b.sfv", append.sfv()}});
    ASSERT_EQ(plan.expectations.size(), 3u);
    EXPECT_EQ(plan.expectations[0].target, 0);
    EXPECT_TRUE(verifyChecksums(plan, append.hashing, append.wholeMd5).matches());
}
