#include "base/win/small_files.h"

#include "win_test_support.h"

#include <gtest/gtest.h>

namespace {

std::string text(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

TEST(SmallFiles, ReadsTheStartOrTheWholeFileUpToItsLimit) {
    TempDir dir;
    const std::wstring path = dir.writeBytes(L"f", "0123456789");
    const struct {
        size_t limit;
        SmallRead mode;
        bool read;
        const char* bytes;
    } cases[] = {
        {4, SmallRead::Start, true, "0123"},        {10, SmallRead::Start, true, "0123456789"},
        {64, SmallRead::Start, true, "0123456789"}, {10, SmallRead::Whole, true, "0123456789"},
        {64, SmallRead::Whole, true, "0123456789"}, {9, SmallRead::Whole, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        std::vector<uint8_t> bytes{'x'};
        EXPECT_EQ(readSmallFile(path, c.limit, c.mode, bytes), c.read);
        EXPECT_EQ(text(bytes), c.bytes);
    }
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(readSmallFile(dir.file(L"none"), 64, SmallRead::Start, bytes));
    EXPECT_TRUE(readSmallFile(dir.writeBytes(L"empty", ""), 64, SmallRead::Whole, bytes));
    EXPECT_TRUE(bytes.empty());
}

// A file that holds more than was measured has grown since (an editor saving a language file
// as it is read): what was read of it is not the whole file. Wine's view of Linux's /proc gives
// such a file, measured as empty and read with text.
TEST(SmallFiles, AFileLongerThanItsMeasureIsNotReadWhole) {
    const std::wstring grown = L"Z:\\proc\\self\\status";
    const FileHandle file(CreateFileW(grown.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    if (!file || !GetFileSizeEx(file.get(), &size) || size.QuadPart != 0)
        GTEST_SKIP() << "no file here holds more than its measure";
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(readSmallFile(grown, 4096, SmallRead::Whole, bytes));
    EXPECT_TRUE(bytes.empty());
}

TEST(SmallFiles, AWriteReplacesTheWholeFile) {
    TempDir dir;
    const std::wstring path = dir.writeBytes(L"f", "a longer file than what replaces it");
    const std::string data = "short";
    ASSERT_TRUE(writeFileThrough(path, reinterpret_cast<const uint8_t*>(data.data()), data.size()));
    EXPECT_EQ(readWholeFile(path), data);
    // A file held by another program without sharing is not replaced, and stays as it was.
    const FileHandle held(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held);
    EXPECT_FALSE(writeFileThrough(path, reinterpret_cast<const uint8_t*>("x"), 1));
}

} // namespace
