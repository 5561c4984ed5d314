/*
 * Checks the CRC-32 and MD5 code against known values and against itself. Two helpers take a
 * string through start, update and finish and return the hex text, in one update or in pieces, so
 * they serve both the fixed values and the split input. The last test skips the helpers and
 * compares two CRC routines on their raw running values.
 */
#include "hash/crc32.h"
#include "hash/md5.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A chunk of 0 means one update with all the data; any other value feeds pieces of that size, the
// last one cut short by std::min.
std::string md5Of(const std::string& data, size_t chunk = 0) {
    Md5Context c;
    md5Init(c);
    const auto* p = reinterpret_cast<const uint8_t*>(data.data());
    if (chunk == 0) {
        md5Update(c, p, data.size());
    } else {
        for (size_t i = 0; i < data.size(); i += chunk)
            md5Update(c, p + i, std::min(chunk, data.size() - i));
    }
    Md5Digest digest;
    md5Final(c, digest);
    // Room for 32 hex digits and the terminating zero that the conversion to std::string needs.
    char text[33];
    md5DigestText(digest, text);
    return text;
}

std::string crcOf(const std::string& data, size_t chunk = 0) {
    uint32_t v = crc32Start;
    const auto* p = reinterpret_cast<const uint8_t*>(data.data());
    if (chunk == 0) {
        crc32Update(p, data.size(), v);
    } else {
        for (size_t i = 0; i < data.size(); i += chunk)
            crc32Update(p + i, std::min(chunk, data.size() - i), v);
    }
    return crc32Text(v);
}

} // namespace

TEST(Crc32, TableAndPublishedValues) {
    EXPECT_EQ(crc32Table[1], 0x77073096u);
    EXPECT_EQ(crc32Table[128], 0xEDB88320u);
    EXPECT_EQ(crcOf(""), "00000000");
    EXPECT_EQ(crcOf("abc"), "352441c2");
    EXPECT_EQ(crcOf("123456789"), "cbf43926");
    EXPECT_EQ(crcOf("The quick brown fox jumps over the lazy dog"), "414fa339");
    // crc32Text inverts the running value as it formats it, so the argument is the inverse of the
    // text expected.
    EXPECT_EQ(crc32Text(0xFFFFFFFFu ^ 0x00ABCDEFu), "00abcdef"); // leading zeros kept
}

TEST(Md5, Rfc1321Suite) {
    const std::pair<std::string, std::string> rows[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [input, digest] : rows) {
        SCOPED_TRACE(input);
        EXPECT_EQ(md5Of(input), digest);
    }
}

TEST(Md5, PaddingBoundaries) {
    // Digests of 55, 56, 63 and 64 letters 'a' (one and two padding blocks).
    EXPECT_EQ(md5Of(std::string(55, 'a')), "ef1772b6dff9a122358552954ad0df65");
    // Padding adds a 0x80 byte and an 8-byte length: 55 + 9 fills one 64-byte block, while 56 + 9
    // = 65 spills into a second.
    EXPECT_EQ(md5Of(std::string(56, 'a')), "3b0c8ac703f828b04c6c197006d17218");
    EXPECT_EQ(md5Of(std::string(63, 'a')), "b06521f39153d618550606be297466d5");
    EXPECT_EQ(md5Of(std::string(64, 'a')), "014842d480b571495a4a0363793f7367");
}

TEST(Checksums, AnySplitGivesTheSameResult) {
    std::string data;
    // The i / 7 term keeps the bytes from repeating every 256, as i * 131 alone would.
    for (int i = 0; i < 200000; ++i)
        data += char((i * 131 + i / 7) & 0xFF);
    const std::string md5 = md5Of(data), crc = crcOf(data);
    // Sizes on both sides of the 64-byte MD5 block; 199999 leaves a last piece of one byte.
    for (size_t chunk : {1, 3, 55, 63, 64, 65, 4096, 65536, 199999}) {
        SCOPED_TRACE(chunk);
        EXPECT_EQ(md5Of(data, chunk), md5);
        EXPECT_EQ(crcOf(data, chunk), crc);
    }
}

TEST(Crc32, FastPathAgreesWithTheTable) {
    std::string data;
    for (int i = 0; i < 70000; ++i)
        data += char((i * 2654435761u) >> 13);
    const auto* p = reinterpret_cast<const uint8_t*>(data.data());
    for (size_t length :
         {0, 1, 15, 16, 63, 64, 65, 79, 80, 127, 128, 129, 1000, 4096, 65536, 70000}) {
        for (size_t offset : {0, 1, 7}) {
            // Skips only length 70000 at offsets 1 and 7.
            if (offset + length > data.size())
                continue;
            SCOPED_TRACE(length);
            // A start other than crc32Start shows that both routines carry on from a given running
            // value.
            uint32_t fast = 0x12345678, reference = 0x12345678;
            crc32Update(p + offset, length, fast);
            crc32UpdateByTable(p + offset, length, reference);
            EXPECT_EQ(fast, reference) << offset;
        }
    }
}
