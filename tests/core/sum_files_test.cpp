/*
 * Checks how checksum files are read, from the file's name down to the single line. The name gives
 * the kind of checksum and, where there is one, the file it describes; that kind is then handed to
 * the line parsers, which need it for lines that don't name their own. Tables of lines cover
 * parseSumLine and a few direct cases parseLoneValue. The last test joins the steps: raw bytes go
 * through feedLines and endLines in pieces, a sink parses each line, and the entries must come out
 * the same for each piece size.
 */
#include "test_util.h"
#include "verify/sum_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

// A byte above 0x7F keeps its bit pattern, which the byte order mark in the last test needs:
// '\xef' becomes 239 whether char is signed or not.
std::vector<uint8_t> bytesOf(const std::string& s) {
    return {s.begin(), s.end()};
}

// An MD5 value has its own array; the SHA kinds share one that is as long as the longest, so only
// the first digestSize bytes are printed, 20 of 64 for SHA-1.
std::string hexOf(const ChecksumEntry& e) {
    return hexText(e.kind == ChecksumKind::Md5 ? e.md5.data() : e.sha.data(), digestSize(e.kind));
}

// The digests of "abc", with 32, 40, 64 and 128 digits. As the lengths differ, a value alone shows
// whether it fits a kind. They are in lower case because hexOf's results are compared with them.
const std::u16string md5Abc = u"900150983cd24fb0d6963f7d28e17f72";
const std::u16string sha1Abc = u"a9993e364706816aba3e25717850c26c9cd0d89d";
const std::u16string sha256Abc =
    u"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
const std::u16string sha512Abc =
    u"ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3f"
    u"eebbd454d4423643ce80e2a9ac94fa54ca49f";

} // namespace

TEST(SumFiles, Names) {
    using K = ChecksumKind;
    // File name, kind, described file. A suffix such as .sha256 gives both, the latter without its
    // folder; a list such as SHA256SUMS and an .sfv give a kind but no single file; other names
    // give neither. Upper and lower case count alike.
    const std::tuple<std::u16string, std::optional<ChecksumKind>, std::u16string> rows[] = {
        {u"movie.avi.sha256", K::Sha256, u"movie.avi"},
        {u"movie.avi.SHA256SUM", K::Sha256, u"movie.avi"},
        {u"movie.sha1", K::Sha1, u"movie"},
        {u"movie.sha1sum", K::Sha1, u"movie"},
        {u"movie.Sha512", K::Sha512, u"movie"},
        {u"movie.sha512sum", K::Sha512, u"movie"},
        {u"movie.avi.001.md5", K::Md5, u"movie.avi.001"},
        {u"movie.avi.SFV", K::Crc32, u""}, // an .sfv is never one value
        {u"SHA256SUMS", K::Sha256, u""},
        {u"sha1sums", K::Sha1, u""},
        {u"Md5Sums", K::Md5, u""},
        {u"SHA512SUMS", K::Sha512, u""},
        {u"C:\\dl\\SHA256SUMS", K::Sha256, u""},
        {u"C:\\dl\\x.bin.md5", K::Md5, u"x.bin"},
        {u"movie.sha", std::nullopt, u""},
        {u"movie.sha224", std::nullopt, u""},
        {u"movie.sha256.txt", std::nullopt, u""},
        {u"SHA256SUMS.txt", std::nullopt, u""},
        {u"XSHA256SUMS", std::nullopt, u""},
        {u"sha256", std::nullopt, u""},
        {u"", std::nullopt, u""},
    };
    for (const auto& [name, kind, described] : rows) {
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        EXPECT_EQ(checksumKindOf(name), kind);
        EXPECT_EQ(describedFileOf(name), described);
    }
}

// Every kind in every form, and what no form admits. The kind never comes from a guess: a
// line without a tag holds a value of its file's kind or is no entry, and a tag with a value of
// another kind's length is no entry either.
TEST(SumFiles, LineGrammar) {
    // Malformed rows can leave out kind and hex thanks to the defaults. Note from the rows that a
    // name keeps its trailing blank, and that a tagged name runs to the last closing mark: "name
    // (1) = x.003" comes out whole.
    struct Row {
        std::u16string line;
        std::u16string name; // empty: malformed
        ChecksumKind kind = ChecksumKind::Md5;
        std::u16string hex = {};
    } rows[] = {
        {md5Abc + u"  movie.avi.001", u"movie.avi.001", ChecksumKind::Md5, md5Abc},
        {sha1Abc + u" *movie.avi.001", u"movie.avi.001", ChecksumKind::Sha1, sha1Abc},
        {sha256Abc + u"  movie.avi.001", u"movie.avi.001", ChecksumKind::Sha256, sha256Abc},
        {sha512Abc + u"  movie.avi.001", u"movie.avi.001", ChecksumKind::Sha512, sha512Abc},
        {u"BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD  A B.001", u"A B.001",
         ChecksumKind::Sha256, sha256Abc},
        {sha256Abc + u"  /srv/dl/movie.avi.001", u"/srv/dl/movie.avi.001", ChecksumKind::Sha256,
         sha256Abc},
        {md5Abc + u"  C:\\dl\\movie.avi.001", u"C:\\dl\\movie.avi.001", ChecksumKind::Md5, md5Abc},
        {sha256Abc + u"  movie.avi.001 ", u"movie.avi.001 ", ChecksumKind::Sha256, sha256Abc},
        {u"MD5 (movie.avi.001) = " + md5Abc, u"movie.avi.001", ChecksumKind::Md5, md5Abc},
        {u"SHA1 (movie.avi.001) = " + sha1Abc, u"movie.avi.001", ChecksumKind::Sha1, sha1Abc},
        {u"SHA256 (movie.avi.001) = " + sha256Abc, u"movie.avi.001", ChecksumKind::Sha256,
         sha256Abc},
        {u"SHA512 (movie.avi.001) = " + sha512Abc, u"movie.avi.001", ChecksumKind::Sha512,
         sha512Abc},
        {u"SHA256 (name (1) = x.003) = " + sha256Abc, u"name (1) = x.003", ChecksumKind::Sha256,
         sha256Abc},
        {u"SHA256 (dl\\movie.avi.001) = " + sha256Abc, u"dl\\movie.avi.001", ChecksumKind::Sha256,
         sha256Abc},
        {u"MD5(movie.avi.001)= " + md5Abc, u"movie.avi.001", ChecksumKind::Md5, md5Abc},
        {u"SHA1(movie.avi.001)= " + sha1Abc, u"movie.avi.001", ChecksumKind::Sha1, sha1Abc},
        {u"SHA256(movie.avi.001)= " + sha256Abc, u"movie.avi.001", ChecksumKind::Sha256, sha256Abc},
        {u"SHA2-256(movie.avi.001)= " + sha256Abc, u"movie.avi.001", ChecksumKind::Sha256,
         sha256Abc},
        {u"SHA512(movie.avi.001)= " + sha512Abc, u"movie.avi.001", ChecksumKind::Sha512, sha512Abc},
        {u"SHA2-512(a (1)= b.001)= " + sha512Abc, u"a (1)= b.001", ChecksumKind::Sha512, sha512Abc},
        {u"SHA2-256(movie.avi.001)= " + sha1Abc, u""},
        {u"SHA256(movie.avi.001) = " + sha256Abc, u""},
        {u"SHA2-256 (movie.avi.001) = " + sha256Abc + u"x", u""},
        {u"SHA256 (movie.avi.001) = " + sha1Abc, u""}, // a tag and another kind's length
        {u"SHA1 (movie.avi.001) = " + sha256Abc, u""},
        {u"SHA384 (movie.avi.001) = " + sha256Abc, u""}, // a kind not checked
        {u"sha256 (movie.avi.001) = " + sha256Abc, u""},
        {u"SHA256 (movie.avi.001)= " + sha256Abc, u""},
        {u"SHA256 (movie.avi.001) = " + sha256Abc + u" ", u""},
        {u"SHA256 () = " + sha256Abc, u""},
        {u"SHA256 (", u""},
        {sha256Abc.substr(8) + u"  movie.avi.001", u""},  // 56 digits: SHA-224's length
        {sha512Abc.substr(32) + u"  movie.avi.001", u""}, // 96: SHA-384's
        {sha256Abc.substr(1) + u"  movie.avi.001", u""},
        {u"g" + sha256Abc.substr(1) + u"  movie.avi.001", u""},
        // md5 -r's one blank, and a tab, as GNU's checkers read them.
        {sha256Abc + u" movie.avi.001", u"movie.avi.001", ChecksumKind::Sha256, sha256Abc},
        {sha256Abc + u"\tmovie.avi.001", u"movie.avi.001", ChecksumKind::Sha256, sha256Abc},
        {sha256Abc + u"\t*movie.avi.001", u"movie.avi.001", ChecksumKind::Sha256, sha256Abc},
        {sha256Abc + u"  ", u""},
        {sha256Abc + u" *", u""},
        {sha256Abc, u""},
        {sha256Abc + u"  dl/", u""},
        {u"\\" + sha256Abc + u"  movie\\\\avi.001", u""}, // sha256sum's escaped form
        {u"\\SHA256 (movie\\navi.001) = " + sha256Abc, u""},
        {u"# " + sha256Abc + u"  movie.avi.001", u""},
        {u"", u""},
    };
    const ChecksumKind fileKinds[] = {ChecksumKind::Md5, ChecksumKind::Sha1, ChecksumKind::Sha256,
                                      ChecksumKind::Sha512};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.line.begin(), r.line.end()));
        // Looks at the upper-case start only, which also covers "SHA2-256". A row that begins with
        // a tag but is malformed counts as tagged too; its empty name decides the outcome below.
        const bool tagged = r.line.starts_with(u"MD5") || r.line.starts_with(u"SHA");
        for (ChecksumKind fileKind : fileKinds) {
            SCOPED_TRACE(int(fileKind));
            const auto entry = parseSumLine(r.line, fileKind);
            // An untagged MD5 line is an entry for Md5 and for none of the other three kinds; "MD5
            // (...)" is one for all four. ASSERT, since nothing after it makes sense for this line
            // once the outcome is wrong.
            ASSERT_EQ(entry.has_value(), !r.name.empty() && (tagged || fileKind == r.kind));
            if (entry) {
                EXPECT_EQ(entry->name, r.name);
                EXPECT_EQ(entry->kind, r.kind);
                // Goes by the bytes parsed and not by the text of the line, so the row with
                // upper-case digits matches the lower-case constant.
                EXPECT_EQ(hexOf(*entry), std::string(r.hex.begin(), r.hex.end()));
            }
        }
        // In a file of CRC-32s no untagged line of this table may be an entry. For tagged lines
        // this check says nothing either way.
        EXPECT_FALSE(parseSumLine(r.line, ChecksumKind::Crc32) && !tagged);
    }
}

// A file of one value: of its kind's length, blanks after it allowed, nothing before it.
TEST(SumFiles, LoneValue) {
    // Reduces an entry to its name and hex text, or to nothing when the line is refused. The name
    // x.bin is passed in, as a lone value doesn't carry one.
    const auto parsed = [](std::u16string_view line, ChecksumKind kind) {
        const auto entry = parseLoneValue(line, kind, u"x.bin");
        return entry ? std::optional(std::pair(entry->name, hexOf(*entry))) : std::nullopt;
    };
    const std::string md5(md5Abc.begin(), md5Abc.end());
    // An optional equals a plain value only if it holds one, so a refused line fails here like a
    // wrong digest.
    EXPECT_EQ(parsed(md5Abc, ChecksumKind::Md5), std::pair(std::u16string(u"x.bin"), md5));
    EXPECT_EQ(parsed(md5Abc + u" \t", ChecksumKind::Md5), std::pair(std::u16string(u"x.bin"), md5));
    EXPECT_EQ(parsed(sha256Abc, ChecksumKind::Sha256)->second,
              std::string(sha256Abc.begin(), sha256Abc.end()));
    // 32 digits where SHA-256 has 64: the length must fit the kind asked for, and no other kind is
    // tried.
    EXPECT_FALSE(parsed(md5Abc, ChecksumKind::Sha256));
    EXPECT_FALSE(parsed(sha512Abc, ChecksumKind::Md5)); // b2sum's length in an .md5
    EXPECT_FALSE(parsed(u" " + md5Abc, ChecksumKind::Md5));
    EXPECT_FALSE(parsed(md5Abc + u"  x.bin", ChecksumKind::Md5));
    // Eight digits are the length of a CRC-32, yet a lone value of that kind is refused.
    EXPECT_FALSE(parsed(md5Abc.substr(0, 8), ChecksumKind::Crc32));
    EXPECT_FALSE(parsed(u"", ChecksumKind::Md5));
}

// What sha256sum, sha1sum -b, sha512sum --tag, md5sum --tag and OpenSSL wrote for three
// files, in one SHA256SUMS with CRLF line ends, blank lines and a signature around it, fed in
// pieces of every size: each line with a tag is read by its kind, the others as SHA-256s.
TEST(SumFiles, ReadsTheToolsOutputMixed) {
    const std::string text =
        "-----BEGIN PGP SIGNED MESSAGE-----\r\nHash: SHA256\r\n\r\n"
        "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855  Movie.avi.002\r\n"
        "2d711642b726b04401627ca9fbac32f5c8530fb1903cc4db02258717921a4881  name (1) = x.003\r\n"
        "a9993e364706816aba3e25717850c26c9cd0d89d *movie.avi.001\r\n"
        "SHA512 (Movie.avi.002) = cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
        "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e\r\n"
        "MD5 (movie.avi.001) = 900150983cd24fb0d6963f7d28e17f72\r\n"
        "SHA1(movie.avi.001)= a9993e364706816aba3e25717850c26c9cd0d89d\r\n"
        "-----BEGIN PGP SIGNATURE-----\r\n\r\niQEzBAEBCAAdFiEE\r\n-----END PGP SIGNATURE-----\r\n";
    // The byte order mark is three bytes long, so pieces of one or two bytes cut through it.
    const auto data = bytesOf("\xef\xbb\xbf" + text);
    // Five entries from six lines with a value: the untagged SHA-1 has 40 digits, not a SHA-256's
    // 64, and is dropped. The order is that of the lines.
    const std::tuple<std::u16string, ChecksumKind, std::string> expected[] = {
        {u"Movie.avi.002", ChecksumKind::Sha256,
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {u"name (1) = x.003", ChecksumKind::Sha256,
         "2d711642b726b04401627ca9fbac32f5c8530fb1903cc4db02258717921a4881"},
        {u"Movie.avi.002", ChecksumKind::Sha512,
         "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d28"
         "77eec2f63b931bd47417a81a538327af927da3e"},
        {u"movie.avi.001", ChecksumKind::Md5, "900150983cd24fb0d6963f7d28e17f72"},
        {u"movie.avi.001", ChecksumKind::Sha1, "a9993e364706816aba3e25717850c26c9cd0d89d"},
    };
    // Sizes 1 to 8 one by one, then 69, 130 and on in steps of 61. The small ones part "\r" from
    // "\n" and cut inside digests and names.
    for (size_t piece = 1; piece <= data.size(); piece += piece < 8 ? 1 : 61) {
        SCOPED_TRACE(piece);
        std::vector<ChecksumEntry> entries;
        // Carries an unfinished line from one piece to the next, so each piece size starts with a
        // new one.
        TextLines lines;
        const LineSink sink = [&](std::u16string_view line) {
            if (auto entry = parseSumLine(line, ChecksumKind::Sha256))
                entries.push_back(std::move(*entry));
        };
        // The last piece is cut to the bytes that are left, so nothing is read past the end of
        // data.
        for (size_t at = 0; at < data.size(); at += piece)
            feedLines(lines, data.data() + at, std::min(piece, data.size() - at), sink);
        // Comes after the last piece, when it is known that no more bytes follow.
        endLines(lines, sink);
        // Has to stop the test on a wrong count: the loop indexes `expected` by the entries found,
        // and the checks after it use entries 3 and 4.
        ASSERT_EQ(entries.size(), std::size(expected));
        for (size_t i = 0; i < entries.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(entries[i].name, std::get<0>(expected[i]));
            EXPECT_EQ(entries[i].kind, std::get<1>(expected[i]));
            EXPECT_EQ(hexOf(entries[i]), std::get<2>(expected[i]));
        }
        // The digest bytes past a kind's length stay 0, so that entries compare whole.
        EXPECT_EQ(entries[4].sha[20], 0);
        // Entry 3 is the MD5, whose value lies in md5, so its whole sha array has to be 0. For the
        // SHA-1 in entry 4, index 20 is the first byte past the digest.
        EXPECT_EQ(entries[3].sha, (std::array<uint8_t, 64>{}));
    }
}
