#include "win_test_support.h"

#include "join/win/join_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string readAll(JoinReader& reader) {
    std::string data;
    uint8_t buffer[4096];
    uint32_t got = 0;
    while (reader.read(buffer, sizeof buffer, got) && got > 0)
        data.append(reinterpret_cast<const char*>(buffer), got);
    return data;
}

} // namespace

TEST(PartFiles, EachPartIsReadInItsTurnWhileTheNextIsOpened) {
    TempDir dir;
    const std::vector<std::wstring> paths = {dir.write(L"s.001", 100, 1),
                                             dir.write(L"s.002", 70000, 2), dir.file(L"s.003")};
    PartFiles parts(paths);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const auto part = parts.open(i);
        ASSERT_TRUE(part);
        EXPECT_EQ(readAll(*part), patternBytes(i ? 70000 : 100, unsigned(i + 1)));
    }
    EXPECT_FALSE(parts.open(2)); // not there, neither ahead nor in its turn
}

// A part given open is read from its handle, whatever its path names now; those without one
// are opened by path, ahead or in their turn.
TEST(PartFiles, APartGivenOpenIsReadFromItsHandle) {
    TempDir dir;
    const std::vector<std::wstring> paths = {dir.file(L"s.001"), dir.write(L"s.002", 70000, 2),
                                             dir.write(L"s.003", 10, 3)};
    std::vector<FileHandle> given(2);
    given[0] = openForReading(dir.write(L"other", 300, 4));
    ASSERT_TRUE(given[0]);
    PartFiles parts(paths, std::move(given));
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto part = parts.open(i);
        ASSERT_TRUE(part);
        EXPECT_EQ(readAll(*part), patternBytes(i == 0   ? 300
                                               : i == 1 ? 70000
                                                        : 10,
                                               i ? unsigned(i + 1) : 4u));
    }
}

// An output read again in the lengths of its parts is the whole file: one that ends early, or
// goes on past the last part, is not read as though it were the file joined.
TEST(OutputSections, TheOutputReadAgainMustEndWhereItsLastPartEnds) {
    TempDir dir;
    const std::wstring output = dir.write(L"s", 30, 1);
    struct Case {
        std::vector<uint64_t> sizes;
        CopyOutcome::Kind read;
    } cases[] = {
        {{10, 20}, CopyOutcome::Done},
        {{10, 10}, CopyOutcome::SizeChanged}, // the file grew
        {{10, 25}, CopyOutcome::SizeChanged}, // the file shrank
    };
    class NoStop : public JoinProgress {
        void position(uint32_t) override {}
        bool stopRequested() override { return false; }
    } progress;
    JoinBuffers buffers;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sizes[1]);
        OutputSections sections(output, c.sizes);
        JoinHashing hashing;
        hashing.crcOn = true;
        EXPECT_EQ(hashParts(sections, c.sizes, 0, hashing, progress, buffers).kind, c.read);
    }
}
