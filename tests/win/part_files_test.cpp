#include "win_test_support.h"

#include "join/win/join_files.h"
#include "parts/part_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr uint64_t none = sizeNotGiven;

std::string readAll(JoinReader& reader) {
    std::string data;
    uint8_t buffer[4096];
    uint32_t got = 0;
    while (reader.read(buffer, sizeof buffer, got) && got > 0)
        data.append(reinterpret_cast<const char*>(buffer), got);
    return data;
}

} // namespace

TEST(FolderListedSizes, OneListingAnswersOnlyForThePartsItShows) {
    TempDir dir, other;
    dir.write(L"s.001", 10);
    dir.write(L"s.002", 20);
    dir.mkdir(L"s.003");
    dir.write(L"t.004", 5);
    other.write(L"s.005", 7);
    const std::vector<std::wstring> paths = {
        dir.file(L"s.001"), dir.file(L"S.002"),   dir.file(L"s.003"),
        dir.file(L"t.004"), other.file(L"s.005"), dir.file(L"s.006"),
    };
    // Another case names the same file; a folder, another name, another folder and a file that
    // is not there have no size from the listing.
    EXPECT_EQ(folderListedSizes(paths, 0), (std::vector<uint64_t>{10, 20, none, none, none, none}));
    EXPECT_EQ(folderListedSizes(paths, 1),
              (std::vector<uint64_t>{none, 20, none, none, none, none}));
    EXPECT_EQ(folderListedSizes(paths, paths.size()), std::vector<uint64_t>(paths.size(), none));
    RemoveDirectoryW(dir.file(L"s.003").c_str());
}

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
