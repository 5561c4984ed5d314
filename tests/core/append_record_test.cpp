/*
 * Pins down how the record of an append join is laid out in bytes and when it may be acted on. The
 * helpers make repeatable file contents in strings, derive a record from the bytes a first part
 * held, and answer digest queries from such a string, so that no disk is touched. A record goes to
 * judgeAppendRecord together with a file's present id, size and digests. The verdict expected is
 * Undo while the size lies strictly between the two recorded ones and neither the id nor a digest
 * contradicts the record.
 */
#include "join/append_record.h"

#include "hash_reference.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The i / 251 term shifts the pattern every 251 bytes, so it does not simply repeat every 256. The
// seed moves every byte: seeds 1 and 3 differ by 14 at each place, so two contents of one size
// differ throughout.
std::string bytesOf(size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + seed * 7 + i / 251) & 0xFF);
    return bytes;
}

// The record a join writes for a first part holding `before`, to which `appended` more bytes
// are to go.
AppendRecord recordFor(const std::string& before, uint64_t appended, FileId id) {
    // For 200,000 bytes before the join the digests cover bytes 0 to 65,535 and 134,464 to
    // 199,999. The count of appended bytes only sets the second recorded size.
    const ProofSpans spans = proofSpans(before.size());
    return {before.size(), before.size() + appended, id,
            sha256Of(before.substr(0, spans.headLength)),
            sha256Of(before.substr(spans.tailStart, spans.tailLength))};
}

// The function returned keeps a reference to the string, so the string must outlive it. A span
// that reaches past the end gives false and leaves the digest unset, as a read that fails.
SpanDigest spansOf(const std::string& file) {
    return [&file](uint64_t offset, uint64_t length, Sha256Digest& digest) {
        if (offset + length > file.size())
            return false;
        digest = sha256Of(file.substr(offset, length));
        return true;
    };
}

} // namespace

TEST(AppendRecord, WrittenAsStoredAndReadBack) {
    AppendRecord r{0x0102030405060708, 0x1112131415161718, {0xAABB, 0, 0x11}, {}, {}};
    r.head[0] = 0xC1;
    r.tail[31] = 0xC2;
    // Numbers are stored lowest byte first: the version at 4, the two sizes at 8 and 16, the id
    // from 24 with its last field at 40, the head digest at 48 and the tail digest at 80, which
    // puts its last byte at 111.
    const auto bytes = encodeAppendRecord(r);
    const std::vector<uint8_t> start{'K',  'V',  'A',  'R',  2,    0,    0,    0,    8,
                                     7,    6,    5,    4,    3,    2,    1,    0x18, 0x17,
                                     0x16, 0x15, 0x14, 0x13, 0x12, 0x11, 0xBB, 0xAA};
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 26), start);
    EXPECT_EQ(bytes[40], 0x11);
    EXPECT_EQ(bytes[48], 0xC1);
    EXPECT_EQ(bytes[111], 0xC2);
    const auto back = decodeAppendRecord(bytes.data(), bytes.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(encodeAppendRecord(*back), bytes);
    EXPECT_EQ(appendRecordPath(u"C:\\d\\x.bin.001"), u"C:\\d\\x.bin.001.kelvane-append");
}

TEST(AppendRecord, AnythingElseIsNoRecord) {
    auto bytes = encodeAppendRecord({5, 9, {1, 2, 3}, {}, {}});
    EXPECT_FALSE(decodeAppendRecord(bytes.data(), bytes.size() - 1)); // cut short
    bytes[0] = 'k';
    EXPECT_FALSE(decodeAppendRecord(bytes.data(), bytes.size()));
    for (uint8_t version : {1, 3}) {
        // Encoded afresh each round, because the magic was spoilt above and the version must be
        // the one thing wrong.
        bytes = encodeAppendRecord({5, 9, {1, 2, 3}, {}, {}});
        bytes[4] = version;
        EXPECT_FALSE(decodeAppendRecord(bytes.data(), bytes.size()));
    }
    // The record of the first version: magic, version 1, size, volume and id, nothing more.
    const uint8_t first[40] = {'K', 'V', 'A', 'R', 1};
    EXPECT_FALSE(decodeAppendRecord(first, sizeof first));
}

TEST(AppendRecord, SpansAtBothEndsOfWhatTheFileHeldBefore) {
    struct Row {
        uint64_t size, headLength, tailStart;
    } rows[] = {{0, 0, 0},
                {1000, 1000, 0},
                {65536, 65536, 0},
                {65537, 65536, 1},
                {5'000'000'000ull, 65536, 5'000'000'000ull - 65536}};
    // At 65,537 bytes the spans overlap: the head is bytes 0 to 65,535 and the tail 1 to 65,536.
    // Up to 65,536 bytes both cover the whole file.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.size);
        const ProofSpans spans = proofSpans(row.size);
        EXPECT_EQ(spans.headLength, row.headLength);
        EXPECT_EQ(spans.tailStart, row.tailStart);
        EXPECT_EQ(spans.tailLength, row.headLength);
    }
}

TEST(AppendRecord, ActedOnOnlyWhenTheFileProvesIt) {
    const std::string before = bytesOf(200'000, 1);
    const std::string appended = bytesOf(50'000, 2);
    const FileId id{7, 0, 42};
    // The record says 200,000 bytes before and 300,000 after, so a file of 250,000 is a join
    // broken off halfway.
    const AppendRecord record = recordFor(before, 100'000, id);
    std::string middleChanged = before + appended;
    middleChanged[100'000] ^= 1; // in neither span: the id and the spans are what prove it
    std::string headChanged = before + appended;
    headChanged[10] ^= 1;
    std::string tailChanged = before + appended;
    // Byte 199,999 is the last one the tail span covers; the next is appended data, which no
    // digest vouches for.
    tailChanged[before.size() - 1] ^= 1;
    const std::string other = bytesOf(250'000, 3); // a new file in its place, as big
    struct Row {
        const char* name;
        std::string file;
        FileId now;
        RecordVerdict verdict;
    } rows[] = {
        {"part of the join appended", before + appended, id, RecordVerdict::Undo},
        {"no id where it is now", before + appended, {}, RecordVerdict::Undo},
        {"a byte appended", before + appended.substr(0, 1), id, RecordVerdict::Undo},
        {"untouched in the spans", middleChanged, id, RecordVerdict::Undo},
        {"nothing appended yet", before, id, RecordVerdict::Unchanged},
        {"every byte appended", before + bytesOf(100'000, 2), id, RecordVerdict::NotProven},
        {"more than the join wrote", before + bytesOf(100'001, 2), id, RecordVerdict::NotProven},
        {"shorter than before", before.substr(0, 199'999), id, RecordVerdict::NotProven},
        {"first bytes changed", headChanged, id, RecordVerdict::NotProven},
        {"last bytes before the join changed", tailChanged, id, RecordVerdict::NotProven},
        {"another file overwriting it in place", other, id, RecordVerdict::NotProven},
        {"another file", before + appended, {7, 0, 43}, RecordVerdict::NotProven},
        {"another volume", before + appended, {8, 0, 42}, RecordVerdict::NotProven},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(judgeAppendRecord(record, row.now, row.file.size(), spansOf(row.file)),
                  row.verdict);
    }
    // Recorded without an id; and a first part smaller than the spans, named whole by both.
    const std::string small = bytesOf(1000, 4);
    // Without a recorded id the id found now decides nothing, and the digests carry the proof. The
    // 1,003 bytes lie between 1,000 and 1,010.
    const AppendRecord noId = recordFor(small, 10, {});
    const std::string extended = small + "abc";
    EXPECT_EQ(judgeAppendRecord(noId, id, extended.size(), spansOf(extended)), RecordVerdict::Undo);
    std::string smallChanged = extended;
    smallChanged[500] ^= 1;
    EXPECT_EQ(judgeAppendRecord(noId, id, smallChanged.size(), spansOf(smallChanged)),
              RecordVerdict::NotProven);
    // Of a first part that was empty: it names no bytes, and would fit any file.
    const AppendRecord empty = recordFor("", 100'000, {});
    // The size 1,003 fits between 0 and 100,000 and two empty spans would match, so the refusal
    // has to come from the first part having been empty.
    EXPECT_EQ(judgeAppendRecord(empty, id, extended.size(), spansOf(extended)),
              RecordVerdict::NotProven);
    // Spans that cannot be read prove nothing.
    const auto unreadable = [](uint64_t, uint64_t, Sha256Digest&) { return false; };
    EXPECT_EQ(judgeAppendRecord(record, id, 250'000, unreadable), RecordVerdict::NotProven);
}
