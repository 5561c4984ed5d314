#include "join/append_record.h"

#include <gtest/gtest.h>

#include <vector>

TEST(AppendRecord, WrittenAsStoredAndReadBack) {
    const AppendRecord r{0x0102030405060708, 0xAABB, 0, 0x11};
    const auto bytes = encodeAppendRecord(r);
    const std::vector<uint8_t> expected{'K', 'V', 'A',  'R',  1,    0, 0, 0, 8, 7, 6, 5, 4, 3,
                                        2,   1,   0xBB, 0xAA, 0,    0, 0, 0, 0, 0, 0, 0, 0, 0,
                                        0,   0,   0,    0,    0x11, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), expected);
    const auto back = decodeAppendRecord(bytes.data(), bytes.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(encodeAppendRecord(*back), bytes);
}

TEST(AppendRecord, AnythingElseIsNoRecord) {
    auto bytes = encodeAppendRecord({5, 1, 2, 3});
    EXPECT_FALSE(decodeAppendRecord(bytes.data(), bytes.size() - 1)); // cut short
    bytes[0] = 'k';
    EXPECT_FALSE(decodeAppendRecord(bytes.data(), bytes.size()));
    bytes = encodeAppendRecord({5, 1, 2, 3});
    bytes[4] = 2; // a later version
    EXPECT_FALSE(decodeAppendRecord(bytes.data(), bytes.size()));
    EXPECT_EQ(appendRecordPath(u"C:\\d\\x.bin.001"), u"C:\\d\\x.bin.001.kelvane-append");
}

TEST(AppendRecord, FitsTheSameFileNoShorterThanRecorded) {
    const AppendRecord r{1000, 7, 0, 42};
    struct Row {
        const char* name;
        uint64_t volume, high, low, size;
        bool fits;
    } rows[] = {
        {"extended", 7, 0, 42, 1500, true},
        {"as recorded", 7, 0, 42, 1000, true},
        {"shorter than recorded", 7, 0, 42, 999, false},
        {"another file", 7, 0, 43, 1500, false},
        {"another volume", 8, 0, 42, 1500, false},
        {"no id where it is now", 0, 0, 0, 1500, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(recordFits(r, row.volume, row.high, row.low, row.size), row.fits);
    }
    EXPECT_TRUE(recordFits({1000, 0, 0, 0}, 7, 0, 42, 1000)); // recorded without an id
}
