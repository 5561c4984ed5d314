/*
 * Tests the check of a joined file against the checksum files found beside it, from decoding bytes
 * into lines up to the sentence shown to the user. Small parts are made in memory, listings are
 * written for them, and Join plays a complete join: it chooses the files, feeds them into a plan,
 * hashes what the plan asks for and takes the verdict. The order matters, since the plan must be
 * full before hashing starts, and the digests of the whole file decide whether parts are hashed
 * again. Some tests replace decodeCodePage or foldFileName, which are shared by the process, and
 * put them back afterwards.
 */
#include "base/paths.h"
#include "hash/crc32.h"
#include "hash/sha1.h"
#include "hash/sha256.h"
#include "hash/sha512.h"
#include "hash_reference.h"
#include "test_util.h"
#include "verify/checksum_check.h"
#include "verify/checksum_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> bytesOf(const std::string& s) {
    return {s.begin(), s.end()};
}

// The byte-order mark comes first and sets the order of the bytes behind it. The letter U+00E9
// becomes E9 00 in little endian and 00 E9 in big endian. Characters above U+FFFF arrive as two
// units already, and each unit is written by itself.
std::vector<uint8_t> utf16(const std::u16string& text, bool little) {
    std::vector<uint8_t> out =
        little ? std::vector<uint8_t>{0xFF, 0xFE} : std::vector<uint8_t>{0xFE, 0xFF};
    for (char16_t c : text) {
        out.push_back(uint8_t(little ? c : c >> 8));
        out.push_back(uint8_t(little ? c >> 8 : c));
    }
    return out;
}

// crc32Update carries a running state, which starts at crc32Start and becomes the usual CRC-32
// once it is XORed with that value again. Where a test fills in JoinHashing::crc, which holds the
// running state, it undoes this last step with a second XOR.
uint32_t crcOf(const std::string& data) {
    uint32_t v = crc32Start;
    crc32Update(reinterpret_cast<const uint8_t*>(data.data()), data.size(), v);
    return v ^ crc32Start;
}

const std::u16string folder = u"D:\\dl\\";

// What part n of the series x.bin holds: 40 bytes, and the 17 left in part 4, where the series
// ends (parts past it stand for a longer series, whose part 4 is not its last).
std::string partData(int n) {
    // The number makes each part's text its own, and the letters fill it up to 40 bytes: part 1 is
    // "part 1" and 34 times b. Part 4 is cut to "part 4" and 11 times e, which makes the 17 bytes.
    std::string data = "part " + std::to_string(n);
    data += std::string(40 - data.size(), char('a' + n % 26));
    return n == 4 ? data.substr(0, 17) : data;
}

std::string partName(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "x.bin.%03d", n);
    return name;
}

// An .sfv and an md5sum listing of the given parts, as they were before any damage.
std::string sfvOf(const std::vector<int>& parts) {
    // This comment line is 18 bytes long with its CR LF. Rows that need an entry without it, to
    // put a folder before the name, take substr(18) of a listing of one part.
    std::string text = "; made by a test\r\n";
    for (int n : parts)
        text += partName(n) + "   " + hexText32(crcOf(partData(n)), true) + "\r\n";
    return text;
}

// The asterisk before the name is md5sum's mark for binary mode and no part of the name, so
// reading the line has to drop it.
std::string md5sumOf(const std::vector<int>& parts) {
    std::string text;
    for (int n : parts)
        text += hexText(md5Of(partData(n))) + " *" + partName(n) + "\n";
    return text;
}

// A sha1sum, sha256sum or sha512sum listing (`bits` 1, 256 or 512) of the given parts, or of
// the whole file x.bin when `whole`, in the tag format when `tag`.
std::string sumOf(int bits, const std::vector<int>& parts, bool tag = false, bool whole = false) {
    // Any other value of bits than 1 or 256 gives a SHA-512, while the tag would still print the
    // number passed in.
    const auto value = [&](const std::string& data) {
        return bits == 1     ? hexText(sha1Of(data))
               : bits == 256 ? hexText(sha256Of(data))
                             : hexText(sha512Of(data));
    };
    const auto line = [&](const std::string& name, const std::string& data) {
        return tag ? "SHA" + std::to_string(bits) + " (" + name + ") = " + value(data) + "\n"
                   : value(data) + "  " + name + "\n";
    };
    // The bytes of the parts are gathered in the order given, so a whole-file value for parts
    // listed out of order is the value of that other order.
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
    // Covers parts 1 to `last` in series order whatever a test lists, which is how a join in
    // another order or with a damaged part comes to differ from it.
    std::string whole;
    for (int n = 1; n <= last; ++n)
        whole += partData(n);
    return hexText(md5Of(whole)) + "  " + name + "\n";
}

std::vector<int> upTo(int last) {
    std::vector<int> parts;
    for (int n = 1; n <= last; ++n)
        parts.push_back(n);
    return parts;
}

// The number a part's name ends in.
int numberOf(const std::u16string& name) {
    // Reads exactly three digits, so the names must end in a number of that width. A folder before
    // the name does no harm: "more\x.bin.003" gives 3, and "x.bin.018" gives 18, since std::stoi
    // reads base ten here despite the leading zero.
    return std::stoi(std::string(name.end() - 3, name.end()));
}

// What a checksum file says, read in pieces of `piece` bytes.
void addFile(ChecksumPlan& plan, const ChecksumFileToRead& file, const std::string& text) {
    // Seven bytes cut names, digests and multi-byte characters across calls, so the reader must
    // carry unfinished lines over. A text of more than a megabyte goes in pieces of 64 KiB
    // instead, to keep the number of calls down.
    const size_t piece = text.size() > 1 << 20 ? 1 << 16 : 7;
    ChecksumFileReading reading = beginChecksumFile(file);
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    for (size_t at = 0; at < text.size(); at += piece)
        feedChecksumFile(plan, reading, bytes + at, std::min(piece, text.size() - at));
    // Needed even after the last byte has been fed: a last line without a line end, and a file
    // that holds nothing but a digest, can be judged only once it is known that nothing follows.
    endChecksumFile(plan, reading);
}

using Files = std::vector<std::pair<std::u16string, std::optional<std::string>>>;

// A join of listed parts (names in the folder D:\dl, the ending number saying which part a
// file holds) and the checksum files beside the first (or, by a path, elsewhere), judged as a
// complete join judges them.
struct Join {
    // Names may repeat, stand in any order or carry a folder below D:\dl. The place in this list,
    // counted from 0, is the index by which a verdict names a part.
    std::vector<std::u16string> listed;
    std::vector<int> damaged = {}; // parts whose bytes differ from what was split
    bool appendMode = false;
    std::u16string output = u"E:\\out\\x.bin";
    bool crcOn = true, md5On = true;

    // Sizes are taken from the undamaged data. That holds for damaged parts too, because damage
    // flips a bit and leaves the length alone. In append mode the output is the first listed part,
    // as the others are added to it.
    ChecksumJoin join() const {
        ChecksumJoin j;
        for (const std::u16string& name : listed) {
            j.partPaths.push_back(folder + name);
            j.partSizes.push_back(partData(numberOf(name)).size());
        }
        j.outputPath = appendMode ? j.partPaths[0] : output;
        return j;
    }

    // Files are given by name (in D:\dl) or full path, and text; no text: it cannot be read.
    ChecksumVerdict verdict(const Files& files) const {
        // Follows the steps of a real join in their order: plan, files, start of hashing, the
        // parts put off, the hashing itself, a second pass if needed, and the verdict. A test that
        // leaves out a step would judge something no join produces.
        const ChecksumJoin j = join();
        std::vector<std::u16string> paths;
        for (const auto& [name, text] : files)
            paths.push_back(name.find(u'\\') == std::u16string::npos ? folder + name : name);
        ChecksumPlan plan = checksumPlanFor(j);
        // The choice and the order come from the code under test, not from the row: files of no
        // known kind drop out, and the series' own come first. The verdict text names files in
        // that order.
        for (const ChecksumFileToRead& file : checksumFilesToRead(paths, j)) {
            // The text is looked up by file name alone, so no two files of one row may share a
            // name, even in different folders: both would get the first one's text. A match is
            // there for each file, as the paths were built from the same list.
            const auto& text = std::find_if(files.begin(), files.end(), [&](const auto& f) {
                                   return fileNameOf(f.first) == file.name;
                               })->second;
            // A file without text still enters the plan as unreadable, because an own file that
            // cannot be read may change the verdict.
            if (text)
                addFile(plan, file, *text);
            else
                addUnreadableChecksumFile(plan, file);
        }
        // What the copy computes: only what was started, the parts' values that may wait left
        // for a second pass, which runs only when the verdict needs them.
        JoinHashing hashing;
        // Must follow the reading of all files, since it switches on what their entries ask for
        // besides what the two boxes show.
        startHashingFor(hashing, plan, crcOn, md5On);
        // Switches off the part values that the whole file's value may make needless and returns
        // which ones they were, so that the second pass can make up for them. In append mode
        // nothing is put off, and the first pass computes every part value asked for.
        const PartsLeftOut left = appendMode ? PartsLeftOut{} : leavePartsOut(hashing, plan);
        std::vector<std::string> parts;
        for (const std::u16string& name : listed) {
            const int n = numberOf(name);
            parts.push_back(partData(n));
            // Flips the lowest bit of the third byte, the r of "part", which becomes an s. The
            // size stays, so the damage shows in the digests alone.
            if (std::find(damaged.begin(), damaged.end(), n) != damaged.end())
                parts.back()[2] ^= 1;
        }
        // Takes the hashing as an argument because it serves both passes. Each turned-on kind gets
        // one value for every listed part in list order, a part listed twice included, so that an
        // index means the same part in all the vectors.
        const auto hashParts = [&](JoinHashing& h) {
            for (const std::string& data : parts) {
                if (h.crcOn)
                    h.partCrcs.push_back(crcOf(data));
                if (h.partMd5On)
                    h.partMd5s.push_back(md5Of(data));
                if (h.sha1.partsOn)
                    h.sha1.parts.push_back(sha1Of(data));
                if (h.sha256.partsOn)
                    h.sha256.parts.push_back(sha256Of(data));
                if (h.sha512.partsOn)
                    h.sha512.parts.push_back(sha512Of(data));
            }
        };
        hashParts(hashing);
        std::string whole;
        // Built from the parts as listed and damaged, so the whole file's digests see a wrong
        // order, a gap and a flipped bit alike.
        for (const std::string& data : parts)
            whole += data;
        const auto* bytes = reinterpret_cast<const uint8_t*>(whole.data());
        // crcOf gives the finished value, while the field holds the running state, hence the XOR
        // that takes the last step back.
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
        // Has to come before the question whether parts must be hashed again: the answer depends
        // on whether the whole file's digests agree with their entries.
        const WholeDigests digests = finalWholeDigests(hashing);
        // Yields a hashing set up for just the values put off, or nothing when the verdict can do
        // without them. With a SHA-256 of x.bin that matches, the parts' values from the same file
        // are never computed, so a wrong one among them goes unnoticed.
        if (auto again = partsToHashAgain(plan, hashing, digests, left)) {
            hashParts(*again);
            addPartValues(hashing, std::move(*again));
        }
        return verifyChecksums(plan, hashing, digests);
    }
};

// Turns part numbers into the names Join takes: {1, 3} becomes x.bin.001 and x.bin.003. Widening
// char by char is enough because the names are ASCII.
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
    // A fixed seed gives the same bytes and cuts on every run, so a round that fails can be
    // repeated by its number.
    std::mt19937 random(7);
    std::string data(300000, '\0');
    for (char& c : data)
        c = char(random());
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        // Cuts anywhere, empty pieces and pieces shorter than a folding step included.
        std::vector<size_t> cuts = {0, data.size()};
        // Adds up to six cuts, anywhere from 0 to the size itself. In rounds 0, 7, 14 and so on
        // there are none, and the data is one piece or, if an end is doubled below, one piece and
        // an empty one.
        for (int k = 0; k < round % 7; ++k)
            cuts.push_back(random() % (data.size() + 1));
        // Done before the sorting, so the cut doubled is the one drawn last and not the end of the
        // data. In round 0 none was drawn, and the end is doubled after all.
        if (round % 5 == 0)
            cuts.push_back(cuts.back()); // an empty piece
        // The pieces are taken between neighbouring cuts, which must ascend for them to cover the
        // data once and for the lengths not to wrap below zero.
        std::sort(cuts.begin(), cuts.end());
        // The CRC of no bytes is 0, and combining must leave the first piece's value unchanged
        // when it starts from there.
        uint32_t combined = crcOf("");
        for (size_t k = 0; k + 1 < cuts.size(); ++k) {
            const std::string piece = data.substr(cuts[k], cuts[k + 1] - cuts[k]);
            // The length is that of the second piece, because the first CRC has to be moved on
            // past as many bytes as follow it.
            combined = crc32Combine(combined, crcOf(piece), piece.size());
        }
        EXPECT_EQ(combined, crcOf(data));
    }
    EXPECT_EQ(crc32Combine(crcOf("abc"), crcOf(""), 0), crcOf("abc"));
    // 0xCBF43926 is the well-known check value of CRC-32 for the text "123456789", so this ties
    // the combination to the standard and not just to crc32Update.
    EXPECT_EQ(crc32Combine(crcOf("1234"), crcOf("56789"), 5), 0xCBF43926u);
}

// The lines of a file's bytes fed in pieces of `piece` bytes; none when it cannot be decoded.
std::optional<std::vector<std::u16string>> linesOf(const std::vector<uint8_t>& data, size_t piece) {
    // Lines are copied as they arrive, since the sink is handed only a view. Whether the bytes
    // could be decoded is asked after the end, as the last line may be the one that fails.
    std::vector<std::u16string> lines;
    TextLines reading;
    const LineSink sink = [&](std::u16string_view line) { lines.emplace_back(line); };
    for (size_t at = 0; at < data.size(); at += piece)
        feedLines(reading, data.data() + at, std::min(piece, data.size() - at), sink);
    // Hands over a last line that has no line end. Without it "ab" would give no line at all.
    endLines(reading, sink);
    if (reading.undecodable)
        return std::nullopt;
    return lines;
}

// The same lines whatever the pieces the bytes come in.
std::optional<std::vector<std::u16string>> linesOf(const std::vector<uint8_t>& data) {
    // One more than the size makes it a single piece and keeps the step above zero for empty data.
    // That result is then compared with pieces of 1 to 5 bytes, which split byte-order marks,
    // UTF-8 sequences, surrogate pairs and CR LF at every place.
    const auto whole = linesOf(data, data.size() + 1);
    for (size_t piece = 1; piece < 6; ++piece)
        EXPECT_EQ(linesOf(data, piece), whole) << "pieces of " << piece;
    return whole;
}

TEST(ChecksumFiles, Encodings) {
    // Holds one line ended by CR LF and others by LF alone, an empty line, a character outside the
    // basic plane and a last line without an end. The empty line must come out as one, and the CR
    // must not.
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
        EXPECT_EQ(linesOf(r.data), expected);
    }
    // Behind a UTF-8 mark, bytes that are not UTF-8 read as U+FFFD, which no hex digit and no
    // listed name holds; without one each line is in UTF-8 or the ANSI code page (here ISO
    // 8859-1).
    const std::string broken = "a\n\xc0\xaf\n\xed\xa0\x80"
                               "b\n\xe2\x82\nCaf\xc3\xa9";
    // Behind the mark, each of the bytes C0 AF, of the encoded surrogate ED A0 80 and of the
    // cut-off E2 82 is expected as a U+FFFD of its own. Without the mark the choice falls line by
    // line: three lines go through the code page, while the last, being good UTF-8, still reads as
    // Café.
    const auto marked = bytesOf("\xef\xbb\xbf" + broken), unmarked = bytesOf(broken);
    EXPECT_EQ(linesOf(marked),
              (std::vector<std::u16string>{u"a", u"\uFFFD\uFFFD", u"\uFFFD\uFFFD\uFFFDb",
                                           u"\uFFFD\uFFFD", u"Caf\u00e9"}));
    EXPECT_EQ(linesOf(unmarked),
              (std::vector<std::u16string>{u"a", u"\u00c0\u00af", u"\u00ed\u00a0\u0080b",
                                           u"\u00e2\u0082", u"Caf\u00e9"}));
    // decodeCodePage is a replaceable function. The stub refuses all bytes, as a code page that
    // lacks them would, and one such line makes the whole text undecodable. The old function must
    // be put back, or later tests would read with the stub.
    const CodePageDecoding system = decodeCodePage;
    decodeCodePage = [](const uint8_t*, size_t) { return std::optional<std::u16string>(); };
    EXPECT_FALSE(linesOf(unmarked));
    EXPECT_TRUE(linesOf(marked)); // UTF-8 by its mark
    decodeCodePage = system;
    auto odd = utf16(u"x\ny", true);
    // Leaves an odd number of bytes behind the mark. The lone byte makes no unit, and it neither
    // adds a character to "y" nor makes the text undecodable.
    odd.push_back(0x41); // half a unit at the end
    EXPECT_EQ(linesOf(odd), (std::vector<std::u16string>{u"x", u"y"}));
    // NUL ends a line as LF does (sha256sum -z), in UTF-16 too; files of less than a mark.
    EXPECT_EQ(linesOf(bytesOf(std::string("a b\0c\0\0", 7))),
              (std::vector<std::u16string>{u"a b", u"c", u""}));
    EXPECT_EQ(linesOf(utf16(std::u16string(u"a\0b", 3), false)),
              (std::vector<std::u16string>{u"a", u"b"}));
    // Two bytes are fewer than a UTF-8 mark has, so the reader cannot rule out a mark by length
    // and must still give them out as text at the end.
    EXPECT_EQ(linesOf(bytesOf("ab")), (std::vector<std::u16string>{u"ab"}));
    // A mark alone is no text, hence no line, not even an empty one.
    EXPECT_EQ(linesOf(bytesOf("\xff\xfe")), (std::vector<std::u16string>{}));
    EXPECT_EQ(linesOf({}), (std::vector<std::u16string>{}));
    // A line longer than any entry is passed over, whatever it holds, and costs nothing kept.
    const std::string longLine(textLineLimit + 1, 'x');
    EXPECT_EQ(linesOf(bytesOf("a\n" + longLine + "\nb\n" + longLine)),
              (std::vector<std::u16string>{u"a", u"b"}));
    // Taking one character off gives exactly textLineLimit, which is still kept: the limit is the
    // longest line allowed.
    EXPECT_EQ(linesOf(bytesOf(longLine.substr(1) + "\n")),
              (std::vector<std::u16string>{std::u16string(textLineLimit, u'x')}));
}

TEST(ChecksumFiles, SfvLineGrammar) {
    // The value is the last eight hex digits, set off by at least one blank, and all before the
    // blanks is the name, so "my file 2.001" keeps its spaces. Seven or nine digits, a leading
    // semicolon, no name, or a name that ends in a backslash make the line malformed.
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
        // An ASSERT, so that a row that parses when it should not, or the reverse, ends the test
        // before its entry is used.
        ASSERT_EQ(entry.has_value(), !r.name.empty());
        if (entry) {
            EXPECT_EQ(entry->name, r.name);
            EXPECT_EQ(entry->crc, 0x352441C2u);
            EXPECT_EQ(entry->kind, ChecksumKind::Crc32);
        }
    }
}

TEST(ChecksumFiles, WhichFilesAreRead) {
    // The series is x.bin and the output Film.mkv, two different names, so that a file can be
    // recognised as the series' own by either.
    Join j{listed({1, 2})};
    j.output = u"E:\\out\\Film.mkv";
    const std::vector<std::u16string> names = {
        u"b.SFV",         u"a.md5",     u"x.md5.txt",    u"x.bin.001",       u"c.Md5",
        u"sfv",           u".sfv",      u"X.BIN.sfv",    u"x.binary.md5",    u"film.mkv.md5",
        u"SHA256SUMS",    u"a.sha1sum", u"x.bin.SHA512", u"sums.txt",        u"x.bin.sha256.asc",
        u"x.bin.001.md5", u"film.mkv",  u"x.bin_1.sfv",  u"Film.mkv.sha256", u"x.bi.md5"};
    std::vector<std::u16string> paths;
    for (const std::u16string& name : names)
        paths.push_back(folder + name);
    // Shows that files beside the output count too. With the 20 names above this makes 21 paths,
    // of which 6 are no checksum files: x.md5.txt, x.bin.001, sfv, sums.txt, x.bin.sha256.asc and
    // film.mkv.
    paths.push_back(u"E:\\out\\film.mkv.sfv"); // beside the output
    std::vector<std::tuple<std::u16string, std::u16string, bool>> read;
    for (const ChecksumFileToRead& f : checksumFilesToRead(paths, j.join()))
        read.emplace_back(f.folder, f.name, f.own);
    // Every kind; the series' own files (by its name or the output's, then a dot or nothing)
    // first, then the others, each group in name order.
    const std::u16string out = u"E:\\out\\";
    // Case is ignored in telling what is the series' own, but not in the order, where capitals
    // come before small letters: X.BIN.sfv stands before film.mkv.md5. The folder plays no part in
    // the order, which is why the file beside the output stands in the middle. x.bin_1.sfv and
    // x.binary.md5 are not own, as no dot follows the series' name.
    EXPECT_EQ(read, (std::vector<std::tuple<std::u16string, std::u16string, bool>>{
                        {folder, u"Film.mkv.sha256", true},
                        {folder, u"X.BIN.sfv", true},
                        {folder, u"film.mkv.md5", true},
                        {out, u"film.mkv.sfv", true},
                        {folder, u"x.bin.001.md5", true},
                        {folder, u"x.bin.SHA512", true},
                        {folder, u".sfv", false},
                        {folder, u"SHA256SUMS", false},
                        {folder, u"a.md5", false},
                        {folder, u"a.sha1sum", false},
                        {folder, u"b.SFV", false},
                        {folder, u"c.Md5", false},
                        {folder, u"x.bi.md5", false},
                        {folder, u"x.bin_1.sfv", false},
                        {folder, u"x.binary.md5", false},
                    }));

    // However many others there are, every one is read.
    std::vector<std::u16string> many;
    // The two letters come from i % 26 and i / 26, so all 400 names differ: 0 gives AA, 27 gives
    // BB and 399 gives JP.
    for (int i = 0; i < 400; ++i)
        many.push_back(folder + u"a" + std::u16string(1, char16_t(u'A' + i % 26)) +
                       std::u16string(1, char16_t(u'A' + i / 26)) + u".md5");
    EXPECT_EQ(checksumFilesToRead(many, j.join()).size(), 400u);
}

TEST(ChecksumCheck, SeriesName) {
    // The series name is the file name without a last dot and the digits behind it, however many
    // they are. There is none, shown as an empty name, when the ending is missing, is not all
    // digits, or leaves nothing before it.
    const std::pair<std::u16string, std::u16string> rows[] = {
        {u"D:\\dl\\x.bin.001", u"x.bin"}, {u"D:\\dl\\x.bin.0001", u"x.bin"},
        {u"D:\\dl\\x.bin", u""},          {u"D:\\dl\\x.bin.00a", u""},
        {u"D:\\dl\\.001", u""},           {u"D:\\dl\\x.bin.", u""},
    };
    for (const auto& [path, name] : rows)
        EXPECT_EQ(seriesNameOf(path), name) << std::string(path.begin(), path.end());
}

TEST(ChecksumCheck, Verdicts) {
    Files unrelated;
    // Sixteen files that speak of a file outside the series. Their names begin with a, so they
    // come before any other that is not the series' own, and a limit on the number of files read
    // would show in the rows that put a useful one behind them.
    for (int i = 0; i < 16; ++i)
        unrelated.push_back({u"a" + std::u16string(1, char16_t(u'A' + i)) + u".sha256",
                             hexText(sha256Of("x")) + "  other.bin\n"});
    // One .md5 for each part, named after it and holding its single line. Such a file says nothing
    // of how many parts there are, which the rows on the last part depend on.
    const auto perPartFiles = [](const std::vector<int>& parts) {
        Files files;
        for (int n : parts) {
            const std::string name = partName(n) + ".md5";
            files.push_back({std::u16string(name.begin(), name.end()), md5sumOf({n})});
        }
        return files;
    };
    Files perPart = unrelated;
    // With twenty parts the damaged one, number 18, is named by a file late in the order, so every
    // one of the per-part files has to be read to find it.
    for (const auto& file : perPartFiles(upTo(20)))
        perPart.push_back(file);
    auto withSeries = unrelated;
    withSeries.push_back({u"x.bin.sfv", sfvOf(upTo(4))});
    auto seventeenth = unrelated;
    // The name sorts behind all the others and does not begin with the series' name: its entries
    // count only because they name the listed parts.
    seventeenth.push_back({u"zz-checksums.sha256", sumOf(256, upTo(4))});
    Join appended{listed(upTo(4))};
    // The output path becomes that of x.bin.001. Entries for that name must then be held against
    // the part as it was before the join, and an entry for x.bin against the whole result.
    appended.appendMode = true;
    Join appendedDamaged = appended;
    appendedDamaged.damaged = {2};
    Join renamed{listed(upTo(4))};
    // The output no longer bears the series' name. An entry for x.bin must still be taken for the
    // whole file, as must one for renamed.bin in a file beside the output.
    renamed.output = u"E:\\out\\renamed.bin";
    Join renamedDamaged = renamed;
    renamedDamaged.damaged = {2};
    // Part 3 lies in a folder below, so its entry has to carry "more\" to name it. In the row that
    // gives its path, "../dl/x.bin.002" leads back to the listed part 2 and gives it a second,
    // wrong value, which is the one mismatch expected. "sub/x.bin.003" is a different file from
    // the listed part and must not count as its entry.
    Join elsewhere{{u"x.bin.001", u"x.bin.002", u"more\\x.bin.003", u"x.bin.004"}};
    Join damaged2{listed(upTo(4)), {2}};
    Join damaged3{listed(upTo(4)), {3}};
    Join noneShown{listed(upTo(4))};
    // With both boxes off, whatever is computed is computed for the entries alone, so these rows
    // show that a checksum is verified even when it is not displayed.
    noneShown.crcOn = noneShown.md5On = false;
    const std::string tagMd5 = "MD5 (x.bin.001) = " + hexText(md5Of(partData(1))) + "\n";
    std::string whole;
    for (int n : upTo(4))
        whole += partData(n);
    const std::string wholeSha256 = hexText(sha256Of(whole));
    // sha512sum -z: NUL ends each line.
    std::string zeroEnded = sumOf(512, upTo(4));
    // The replaced text keeps its length, and std::string holds NULs like other characters, so all
    // four lines reach the reader.
    std::replace(zeroEnded.begin(), zeroEnded.end(), '\n', '\0');
    // b2sum's lines are 128 hex digits, the length of a SHA-512.
    const std::string b2sum = hexText(sha512Of("not SHA-512")) + "  x.bin.001\n";

    // The text pins the outcome and also the order in which files are named. With SHA1SUMS,
    // x.bin.sha256 and x.bin.sha512sum given in this order, SHA1SUMS is named last, as the only
    // one that is not the series' own.
    struct Row {
        // Entries for parts prove a join only if they name all the listed ones, once each and in
        // order. A value for the whole file settles it by itself: parts 1, 3, 2, 4 are "not
        // verified" against x.bin.sfv, but do "not match" against an MD5 of x.bin. If entries for
        // both are there and damage is found, the text counts the parts, which says more.
        const char* name;
        // Where each part has a file of its own, the end of the series must show in the sizes.
        // Parts 1 to 4 pass because the last holds 17 bytes and the first 40. Parts 1 to 3 all
        // hold 40, so a fourth may be missing, and the join is not called verified.
        Join join;
        // A file that has std::nullopt for its text cannot be read. If it is the series' own, this
        // is reported unless other files verify the join: beside a matching MD5 of x.bin an
        // unreadable x.bin.sfv goes unmentioned. An unreadable file of another name is passed
        // over.
        Files files;
        // A digest without a name takes its subject from the file it is in: x.bin.sha256 means the
        // whole output, a renamed one too, and x.bin.002.md5 means part 2. It must be the only
        // line and have the length of the file's kind, so an MD5 alone in a .sha256 is no entry,
        // nor is a digest with "more" on the next line.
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
         u"Not verified: x.bin.md5 has no entry for the joined file or its parts!"},
        {"a part by its path in another folder",
         elsewhere,
         {{u"x.bin.sfv", sfvOf({1, 2, 4}) + "more\\" + sfvOf({3}).substr(18) +
                             "sub/x.bin.003 00000000\n" + "../dl/x.bin.002 00000000\n"}},
         u"1 part(s) do not match x.bin.sfv!"},
        {"a part in another folder without its path",
         elsewhere,
         {{u"x.bin.sfv", sfvOf({1, 2, 4}) + "sub/" + sfvOf({3}).substr(18)}},
         u"Not verified: x.bin.sfv names parts that are not in the list!"},
        {"the last part in another folder, not listed",
         {listed(upTo(3))},
         {{u"x.bin.sfv", sfvOf(upTo(3)) + "more\\" + sfvOf({4}).substr(18)}},
         u"Not verified: x.bin.sfv names parts that are not in the list!"},
        {"append mode, the first part as it was",
         appended,
         {{u"x.bin.sfv", sfvOf(upTo(4))}},
         u"Files joined and verified against x.bin.sfv."},
        {"append mode, the whole file by the series' name",
         appended,
         {{u"x.bin.md5", wholeMd5Line(4)}},
         u"Files joined and verified against x.bin.md5."},
        {"append mode, the whole file by the series' name, a part damaged",
         appendedDamaged,
         {{u"x.bin.md5", wholeMd5Line(4)}},
         u"The joined file does not match x.bin.md5!"},
        {"a renamed output, the whole file by the series' name",
         renamed,
         {{u"x.bin.md5", wholeMd5Line(4)}},
         u"Files joined and verified against x.bin.md5."},
        {"a renamed output, the whole file by the series' name, a part damaged",
         renamedDamaged,
         {{u"x.bin.md5", wholeMd5Line(4)}},
         u"The joined file does not match x.bin.md5!"},
        {"a renamed output, the whole file by its own name beside it",
         renamedDamaged,
         {{u"E:\\out\\renamed.bin.md5", wholeMd5Line(4, "renamed.bin")}},
         u"The joined file does not match renamed.bin.md5!"},
        {"the series' file after sixteen others", damaged3, withSeries,
         u"1 part(s) do not match x.bin.sfv!"},
        {"another download's file after sixteen others", damaged3, seventeenth,
         u"1 part(s) do not match zz-checksums.sha256!"},
        {"twenty per-part files",
         {listed(upTo(20)), {18}},
         perPart,
         u"1 part(s) do not match x.bin.018.md5!"},
        {"per-part files, the last part shorter than the first",
         {listed(upTo(4))},
         perPartFiles(upTo(4)),
         u"Files joined and verified against x.bin.001.md5, x.bin.002.md5, x.bin.003.md5, "
         u"x.bin.004.md5."},
        {"per-part files, the last part and its file absent",
         {listed(upTo(3))},
         perPartFiles(upTo(3)),
         u"Not verified: the checksum files do not show that the last listed part is the last "
         u"one!"},
        {"a file of several parts, but not of the last, which is as long as the first",
         {listed(upTo(3))},
         {{u"x.bin.sfv", sfvOf({1, 2})}, {u"x.bin.003.md5", md5sumOf({3})}},
         u"Not verified: the checksum files do not show that the last listed part is the last "
         u"one!"},
        {"one part alone, by a file of its own",
         {listed({1})},
         perPartFiles({1}),
         u"Not verified: the checksum files do not show that the last listed part is the last "
         u"one!"},
        {"a per-part file of an unlisted part",
         {listed(upTo(3))},
         perPartFiles(upTo(4)),
         u"Not verified: x.bin.004.md5 names parts that are not in the list!"},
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
        {"a file whose name only begins with the series' is another's",
         {listed(upTo(4))},
         {{u"x.binary.sha256", std::nullopt}},
         u"Files joined successfully!"},
        {"an empty own file",
         damaged2,
         {{u"x.bin.sha256", ""}},
         u"Not verified: x.bin.sha256 has no entry for the joined file or its parts!"},
        {"an own file of other files only, and of values of no kind checked",
         damaged2,
         {{u"x.bin.sha256",
           hexText(sha256Of("x")) + "  other.bin\n" + std::string(56, 'a') + "  x.bin.001\n\n"}},
         u"Not verified: x.bin.sha256 has no entry for the joined file or its parts!"},
        {"a tag whose value has another kind's length",
         damaged2,
         {{u"x.bin.sha256", "SHA256 (x.bin) = " + hexText(md5Of(whole)) + "\n"}},
         u"Not verified: x.bin.sha256 has no entry for the joined file or its parts!"},
        {"an own file that says nothing, the parts verified by another",
         {listed(upTo(4))},
         {{u"x.bin.sha256", "\n"}, {u"x.bin.sfv", sfvOf(upTo(4))}},
         u"Files joined and verified against x.bin.sfv."},
        {"the digest alone, without a line end",
         {listed(upTo(4))},
         {{u"x.bin.sha256", wholeSha256}},
         u"Files joined and verified against x.bin.sha256."},
        {"the digest alone, a part damaged",
         damaged2,
         {{u"x.bin.sha256", wholeSha256 + "\r\n"}},
         u"The joined file does not match x.bin.sha256!"},
        {"the digest alone of a renamed output",
         renamedDamaged,
         {{u"x.bin.sha256", wholeSha256 + "\n"}},
         u"The joined file does not match x.bin.sha256!"},
        {"a digest alone in a file named after a part",
         damaged2,
         {{u"x.bin.sfv", sfvOf({1, 3, 4})}, {u"x.bin.002.md5", hexText(md5Of(partData(2))) + "\n"}},
         u"1 part(s) do not match x.bin.002.md5!"},
        {"a digest of another kind's length alone",
         damaged2,
         {{u"x.bin.sha256", hexText(md5Of(whole)) + "\n"}},
         u"Not verified: x.bin.sha256 has no entry for the joined file or its parts!"},
        {"a digest with more lines after it is no lone value",
         damaged2,
         {{u"x.bin.sha256", wholeSha256 + "\nmore\n"}},
         u"Not verified: x.bin.sha256 has no entry for the joined file or its parts!"},
        {"OpenSSL's lines",
         damaged2,
         {{u"x.bin.sha256", "SHA2-256(x.bin)= " + wholeSha256 + "\n"}},
         u"The joined file does not match x.bin.sha256!"},
        {"OpenSSL's lines of the parts",
         noneShown,
         {{u"x.bin.md5", "MD5(x.bin.001)= " + hexText(md5Of(partData(1))) +
                             "\nMD5(x.bin.002)= " + hexText(md5Of(partData(2))) + "\n"},
          {u"x.bin.sha1", "SHA1(x.bin.003)= " + hexText(sha1Of(partData(3))) +
                              "\nSHA1(x.bin.004)= " + hexText(sha1Of(partData(4))) + "\n"}},
         u"Files joined and verified against x.bin.md5, x.bin.sha1."},
        {"sha512sum -z",
         damaged3,
         {{u"x.bin.sha512", zeroEnded}},
         u"1 part(s) do not match x.bin.sha512!"},
        {"b2sum's values in an MD5SUMS are no SHA-512s",
         {listed(upTo(4))},
         {{u"MD5SUMS", b2sum}, {u"x.bin.sfv", sfvOf(upTo(4))}},
         u"Files joined and verified against x.bin.sfv."},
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
        {"SHA-1 of the whole file and every part, a part damaged",
         damaged3,
         {{u"SHA1SUMS", sumOf(1, upTo(4), false, true) + sumOf(1, upTo(4))}},
         u"1 part(s) do not match SHA1SUMS!"},
        {"MD5 of the whole file and every part, a part damaged",
         damaged2,
         {{u"x.bin.md5", wholeMd5Line(4) + md5sumOf(upTo(4))}},
         u"1 part(s) do not match x.bin.md5!"},
        // The whole file's value is what settles it; the part's is never computed.
        {"the whole file's SHA-256 agrees, a part's of the same file does not",
         {listed(upTo(4))},
         {{u"SHA256SUMS", sumOf(256, upTo(4), false, true) + sumOf(256, {1, 2, 4}) +
                              hexText(sha256Of("other")) + "  x.bin.003\n"}},
         u"Files joined and verified against SHA256SUMS."},
        {"SHA-1 of the whole file and the parts, and a file of the parts alone",
         {listed(upTo(4))},
         {{u"SHA1SUMS", sumOf(1, upTo(4), false, true) + sumOf(1, upTo(4))},
          {u"x.bin.sha1", sumOf(1, upTo(4))}},
         u"Files joined and verified against x.bin.sha1, SHA1SUMS."},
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
         {{u"SHA256SUMS", "SHA256 (other.iso) = " + hexText(sha256Of("other")) + "\n" +
                              sumOf(256, upTo(4)) + hexText(sha256Of("x")) + "  notes.txt\n"}},
         u"Files joined and verified against SHA256SUMS."},
        {"an .md5 in the tag format, with MD5 not shown",
         noneShown,
         {{u"x.bin.md5", tagMd5 + md5sumOf({2, 3, 4})}},
         u"Files joined and verified against x.bin.md5."},
        {"values of another kind than the file's are no entries",
         damaged3,
         {{u"x.bin.md5", sumOf(256, {3})}, {u"SHA256SUMS", md5sumOf(upTo(4))}},
         u"Not verified: x.bin.md5 has no entry for the joined file or its parts!"},
        {"md5 -r's lines of the whole file, a part damaged",
         damaged2,
         {{u"MD5SUMS", hexText(md5Of(whole)) + " x.bin\n"}},
         u"The joined file does not match MD5SUMS!"},
        {"names in any case",
         {listed(upTo(4))},
         {{u"X.BIN.SFV", "X.BIN.001 00000000\n"}},
         u"1 part(s) do not match X.BIN.SFV!"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Each row runs with a plan and a hashing of its own, so no row depends on those before
        // it.
        const ChecksumVerdict v = r.join.verdict(r.files);
        EXPECT_EQ(checksumVerdictText(v), r.text);
        // A join stands if it was verified or if nothing spoke about it, and both texts begin with
        // the same two words. Every "Not verified" and every mismatch must make it false.
        EXPECT_EQ(joinStands(v), r.text.starts_with(u"Files joined"));
    }
}

// A file over the size limit is not read: the series' own cannot be, another's is passed over.
// What the limit admits is read to its end (here past a comment line longer than any entry).
TEST(ChecksumCheck, SizeLimit) {
    // Part 3 is damaged so that reading the listing shows: a mismatch means the file was read, and
    // any other text means it was not.
    const Join damaged3{listed(upTo(4)), {3}};
    const std::string sfv = sfvOf(upTo(4));
    const std::pair<const char*, std::u16string> rows[] = {
        {"x.bin.sfv", u"1 part(s) do not match x.bin.sfv!"},
        {"other.sfv", u"1 part(s) do not match other.sfv!"},
    };
    for (const auto& [name, text] : rows) {
        SCOPED_TRACE(name);
        const std::u16string fileName(name, name + std::strlen(name));
        // The listing ends in a line end, so the semicolons form one comment line that brings the
        // file to exactly the limit. The size is still admitted and the entries before the padding
        // count.
        std::string padded = sfv + std::string(checksumFileSizeLimit - sfv.size(), ';');
        EXPECT_EQ(checksumVerdictText(damaged3.verdict({{fileName, padded}})), text);
        // One byte over the limit. The entries were fed before this byte and must still not be
        // used: the own file counts as unreadable, and the other one as if it were not there,
        // which leaves the damage unseen.
        padded += ';';
        EXPECT_EQ(checksumVerdictText(damaged3.verdict({{fileName, padded}})),
                  fileName == u"x.bin.sfv" ? u"Not verified: x.bin.sfv could not be read!"
                                           : u"Files joined successfully!");
    }
}

// Names are compared as the system folds them: composed and upper-cased, so an .sfv that
// writes an accent apart from its letter names the parts all the same.
TEST(ChecksumCheck, NamesComposedAsTheSystemComposesThem) {
    // foldFileName is replaceable and shared by the process, so the function in place is kept here
    // and put back below.
    const NameFolding system = foldFileName;
    // Does the part of the system's folding the test needs: an e and the combining acute U+0301
    // become the single letter U+00E9. A capital E would not be joined to its accent, so the names
    // below keep a small e and vary the case in BIN alone.
    foldFileName = [](std::u16string_view name) {
        std::u16string composed;
        for (char16_t c : name) {
            if (c == u'\u0301' && !composed.empty() && composed.back() == u'e')
                composed.back() = u'\u00e9';
            else
                composed += c;
        }
        // The case is folded after the composing, which compares with a small e and so sees the
        // letters as they were written.
        return foldAsciiLetters(composed);
    };
    // The paths hold the composed letter, while the listing and its own file name hold the letter
    // and accent apart, so nothing would match without folding.
    const ChecksumJoin join{{u"D:\\dl\\Caf\u00e9.bin.001", u"D:\\dl\\Caf\u00e9.bin.002"},
                            {40, 17},
                            u"D:\\dl\\Caf\u00e9.bin"};
    const std::string sfv = "Cafe\xcc\x81.bin.001 " + hexText32(crcOf("one"), true) +
                            "\nCafe\xcc\x81.BIN.002 " + hexText32(crcOf("two"), true) + "\n";
    ChecksumPlan plan = checksumPlanFor(join);
    const auto files = checksumFilesToRead({u"D:\\dl\\Cafe\u0301.bin.sfv"}, join);
    ASSERT_EQ(files.size(), 1u);
    // The file is known as the series' own through the folded name too. Compared as written, it
    // would count as another's.
    EXPECT_TRUE(files[0].own);
    addFile(plan, files[0], sfv);
    // The names have been matched to parts by now, and the verdict works from the plan, so the
    // stub is no longer needed.
    foldFileName = system;
    JoinHashing hashing;
    startHashing(hashing, true, false);
    // The second value is that of "tw0" with a zero, so part 2 differs from its entry. A mismatch
    // proves more than a missing entry would: the names were matched and the values compared.
    hashing.partCrcs = {crcOf("one"), crcOf("tw0")};
    // Kept in step with the part values: it is the running state over both parts together, made
    // from the finished CRC by the XOR.
    hashing.crc = crcOf("onetw0") ^ crc32Start;
    EXPECT_EQ(checksumVerdictText(verifyChecksums(plan, hashing, {})),
              u"1 part(s) do not match Cafe\u0301.bin.sfv!");
}

TEST(ChecksumCheck, AnEntryOfAPartNamesOneValue) {
    // Several values for one part in one file: one of them at least is wrong, and two are
    // all that is kept.
    Join j{listed(upTo(2))};
    std::string contradicting = sfvOf(upTo(2));
    // Writes the values 00000000 to 000003E7 for part 1, behind its correct entry, so the first
    // value kept is right and any later one contradicts it.
    for (uint32_t value = 0; value < 1000; ++value)
        contradicting += "x.bin.001 " + hexText32(value, true) + "\n";
    const ChecksumJoin join = j.join();
    ChecksumPlan plan = checksumPlanFor(join);
    addFile(plan, {folder, u"x.bin.sfv", true}, contradicting);
    // Two for part 1, the right value and the first that contradicts it, and one for part 2. The
    // bound keeps a long file of contradictions from growing the plan.
    EXPECT_EQ(plan.expectations.size(), 3u);
    const ChecksumVerdict v = j.verdict({{u"x.bin.sfv", contradicting}});
    // Index 0 is part 1. It counts as a mismatch although its bytes agree with one of the two
    // values, and it is listed once.
    EXPECT_EQ(v.mismatchedParts, (std::vector<int32_t>{0}));
    // Only the whole file listed: no MD5 per part is needed.
    plan = checksumPlanFor(join);
    addFile(plan, {folder, u"x.bin.md5", true}, wholeMd5Line(2) + wholeMd5Line(2));
    EXPECT_EQ(plan.expectations.size(), 1u); // repeated lines count once
}

// Only what the boxes show and the entries ask for is computed: of each kind, the whole file's
// value, each part's, or both.
TEST(ChecksumCheck, HashesStartedForAPlan) {
    struct Row {
        const char* name;
        std::string md5, sha256; // the texts of x.bin.md5 and x.bin.sha256; empty: none
        bool crcShown, md5Shown;
        // Whole and parts are told apart for MD5 and SHA-256, while SHA-1 and SHA-512 have one
        // flag that is set when either is on. An entry for a part's MD5 brings the whole file's
        // MD5 with it, as the row for the parts' MD5s shows, but a part's SHA-256 does not bring
        // the whole file's.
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
         hexText(sha256Of("x")) + "  other.bin\n",
         false,
         false,
         {0, 0, 0, 0, 0, 0, 0}},
    };
    const Join j{listed(upTo(2))};
    const ChecksumJoin join = j.join();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A new plan for each row, since entries add up in a plan and would ask for the hashes of
        // earlier rows again.
        ChecksumPlan plan = checksumPlanFor(join);
        for (const auto& [name, text] :
             {std::pair{u"x.bin.md5", r.md5}, {u"x.bin.sha256", r.sha256}})
            addFile(plan, {folder, name, true}, text);
        JoinHashing hashing;
        // The two flags say what the boxes show. They add to what the entries ask for and never
        // take away: with MD5 not shown, a line for the whole file still turns it on.
        startHashingFor(hashing, plan, r.crcShown, r.md5Shown);
        EXPECT_EQ((std::vector<bool>{hashing.crcOn, hashing.md5On, hashing.partMd5On,
                                     hashing.sha1.wholeOn || hashing.sha1.partsOn,
                                     hashing.sha256.wholeOn, hashing.sha256.partsOn,
                                     hashing.sha512.wholeOn || hashing.sha512.partsOn}),
                  r.on);
    }
    // Beside the whole file's SHA-256 in the same file, the parts' wait.
    ChecksumPlan plan = checksumPlanFor(join);
    addFile(plan, {folder, u"x.bin.sha256", true}, sumOf(256, {1}) + sumOf(256, {1, 2}, 1, 1));
    JoinHashing hashing;
    startHashingFor(hashing, plan, false, false);
    // What was left out is reported and turned off in the hashing at once, so the copy spends
    // nothing on it. The whole file's digest stays on, for it decides whether the parts are needed
    // after all.
    EXPECT_TRUE(leavePartsOut(hashing, plan).sha256);
    EXPECT_TRUE(hashing.sha256.wholeOn);
    EXPECT_FALSE(hashing.sha256.partsOn);
}

TEST(ChecksumCheck, AnsiCodePage) {
    // As a Windows program writing in code page 1252 leaves it.
    const std::u16string first = u"D:\\dl\\Caf\u00e9.avi.001",
                         second = u"D:\\dl\\Caf\u00e9.avi.002";
    // E9 followed by a dot is not valid UTF-8, so these lines can be read only through the code
    // page, where the byte stands for é.
    const std::string sfv = "Caf\xe9.avi.001 " + hexText32(crcOf("one"), true) +
                            "\r\nCaf\xe9.avi.002 " + hexText32(crcOf("two"), true) + "\r\n";
    const ChecksumJoin join{{first, second}, {3, 3}, u"D:\\dl\\Caf\u00e9.avi"};
    JoinHashing hashing;
    startHashing(hashing, true, false);
    // The part values are filled in by hand and agree with the entries, so the verdict depends on
    // the decoding of the names alone.
    hashing.partCrcs = {crcOf("one"), crcOf("two")};
    hashing.crc = crcOf("onetwo") ^ crc32Start;
    // Captures by reference and makes its plan anew on each call, so the second call reads the
    // same bytes with whichever decodeCodePage is in place then.
    const auto judge = [&] {
        ChecksumPlan plan = checksumPlanFor(join);
        const auto files = checksumFilesToRead({u"D:\\dl\\Caf\u00e9.avi.sfv"}, join);
        addFile(plan, files.at(0), sfv);
        return checksumVerdictText(verifyChecksums(plan, hashing, {}));
    };
    EXPECT_EQ(judge(), u"Files joined and verified against Caf\u00e9.avi.sfv.");
    // Bytes the code page does not hold: the file cannot be read.
    const CodePageDecoding system = decodeCodePage;
    // The file is the series' own, so failing to decode it is reported like a failure to read it,
    // although the hashes would have matched.
    decodeCodePage = [](const uint8_t*, size_t) { return std::optional<std::u16string>(); };
    EXPECT_EQ(judge(), u"Not verified: Caf\u00e9.avi.sfv could not be read!");
    decodeCodePage = system;
}
