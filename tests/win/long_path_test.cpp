// Paths past MAX_PATH: parts found, opened, joined and deleted there; the shell never given one.
#include "win_test_support.h"

#include "intake/win/intake.h"
#include "parts/win/list_view.h"
#include "res/resource.h"
#include "shell_recorder.h"

namespace {

// The extended form, in which the test itself makes and examines files as deep as these.
std::wstring extended(const std::wstring& path) {
    // The prefix lifts the MAX_PATH limit of 260 characters but also turns off path clean-up, so
    // the path has to be absolute and written with backslashes.
    return L"\\\\?\\" + path;
}

bool existsAt(const std::wstring& path) {
    return GetFileAttributesW(extended(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Builds a folder more than 300 characters deep under a temporary one. The window is given plain
// paths; the extended form stays inside the helpers, so that reaching the files is left to the
// program under test.
class LongPathTest : public MainWindowTest {
  public:
    void SetUp() override {
        MainWindowTest::SetUp();
        clearShellCalls();
        deep = dir.path();
        // A pass adds 41 characters: from 50 the length goes 91, 132 and so on to 296, then 337,
        // where it stops. CreateDirectoryW makes one level at a time, hence a call in each pass.
        while (deep.size() < 300) {
            deep += L"\\" + std::wstring(40, L'd');
            CreateDirectoryW(extended(deep).c_str(), nullptr);
        }
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        // Files first, since a folder must be empty to be removed. Those a join has already
        // deleted just fail here.
        for (const std::wstring& f : written)
            DeleteFileW(extended(f).c_str());
        // Goes from the deepest folder upwards, cutting the last name off each time, and stops at
        // the temporary folder, which belongs to dir.
        for (std::wstring d = deep; d.size() > dir.path().size(); d.resize(d.rfind(L'\\')))
            RemoveDirectoryW(extended(d).c_str());
    }

    std::wstring writeAt(const std::wstring& path, const std::string& bytes) {
        HANDLE h = CreateFileW(extended(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD n = 0;
        WriteFile(h, bytes.data(), DWORD(bytes.size()), &n, nullptr);
        CloseHandle(h);
        written.push_back(path);
        return path;
    }
    std::string readAt(const std::wstring& path) { return readWholeFile(extended(path)); }

    // The series s.001 to s.003 in the deep folder, with what joining them gives.
    std::vector<std::wstring> deepSeries() {
        std::vector<std::wstring> parts;
        for (unsigned i = 1; i <= 3; ++i) {
            // Sizes 1000, 1000 and 400, a regular series with a smaller last part. The seed i
            // makes the contents differ, so parts joined in the wrong order would not equal whole.
            const std::string bytes = patternBytes(i < 3 ? 1000 : 400, i);
            parts.push_back(writeAt(deep + L"\\s.00" + std::to_wstring(i), bytes));
            whole += bytes;
        }
        // The output is noted before it exists, so that TearDown deletes it however the test ends.
        written.push_back(deep + L"\\s");
        return parts;
    }

    TempDir dir;
    std::wstring deep;
    std::vector<std::wstring> written;
    std::string whole;
};

} // namespace

TEST_F(LongPathTest, SeriesIsFoundJoinedAndDeletedForGood) {
    const auto parts = deepSeries();
    ASSERT_GT(parts[0].size(), 300u);
    // Given the first part alone; the other two must be found beside it, past the limit.
    addSeries(u16(parts[0]), -1);
    refreshList();
    EXPECT_EQ(listedPaths(),
              (std::vector<std::u16string>{u16(parts[0]), u16(parts[1]), u16(parts[2])}));
    EXPECT_EQ(listedStatuses(), (std::vector<PartStatus>{StatusOk, StatusOk, StatusOk}));
    EXPECT_EQ(outputPath(), deep + L"\\s");

    // An older output, so that the join has to notice a file at a deep path and ask before
    // replacing it.
    writeAt(deep + L"\\s", "old");
    options.useRecycleBin = false;
    options.clearListAfterJoin = false;
    for (int id : {IDC_OPEN_FOLDER, IDC_OPEN_FILE, IDC_DELETE_PARTS})
        setChecked(id, true);
    DialogAnswerer answerer({IDYES}); // the existing output is found and replaced
    joinAndWait();
    EXPECT_EQ(answerer.seen().size(), 1u);
    EXPECT_EQ(statusText(), L"Files joined successfully!");
    EXPECT_EQ(readAt(deep + L"\\s"), whole);
    for (const std::wstring& p : parts)
        EXPECT_FALSE(existsAt(p));
    // Neither Explorer nor the opening program could reach the output.
    EXPECT_TRUE(shellCalls().empty());
}

TEST_F(LongPathTest, AppendingToADeepFirstPartAndTheRecycleBin) {
    const auto parts = deepSeries();
    const std::wstring shortPart = dir.writeBytes(L"t.004", "tail");
    // The joined length becomes 2400 + 4 = 2404 bytes.
    whole += "tail";
    setChecked(IDC_AUTO_SORT, false);
    addFiles({parts[0], parts[1], parts[2], shortPart});
    setChecked(IDC_APPEND, true);
    command(IDC_APPEND);
    setChecked(IDC_DELETE_PARTS, true);
    options.clearListAfterJoin = false;
    joinAndWait();
    // When appending, the first part is itself the output, so it is neither deleted nor named in
    // the message below.
    EXPECT_EQ(readAt(parts[0]), whole);
    // Only the short path goes to the Recycle Bin; the long ones stay rather than be lost, and
    // the user is told which.
    EXPECT_EQ(statusText(), L"Not deleted, path too long for the Recycle Bin: s.002, s.003");
    EXPECT_EQ(app.statusColour, colourRed);
    const auto calls = shellCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].what, L"recycle");
    // The shell takes a list of names, each ended by a null and the list by one more. The exact
    // match shows that no long path was slipped in beside the short one.
    EXPECT_EQ(calls[0].file, shortPart + L'\0' + L'\0');
    EXPECT_TRUE(existsAt(parts[1]));
    EXPECT_TRUE(existsAt(parts[2]));
}

TEST_F(LongPathTest, LongOutputInAShortFolderOpensTheFolder) {
    std::wstring relative;
    // Adds 21 characters at a time and stops at 220 or just above, so the folder stays within
    // MAX_PATH. The output name adds 65 more (a backslash, 60 letters and ".bin"), which takes the
    // file past it.
    while (dir.file(relative).size() < 220) {
        relative += (relative.empty() ? L"" : L"\\") + std::wstring(20, L'f');
        dir.mkdir(relative);
    }
    const std::wstring folder = dir.file(relative);
    const std::wstring output = folder + L"\\" + std::wstring(60, L'o') + L".bin";
    written.push_back(output);
    addFiles({dir.writeBytes(L"s.001", "ab"), dir.writeBytes(L"s.002", "c")});
    typeOutputPath(output);
    setChecked(IDC_OPEN_FOLDER, true);
    setChecked(IDC_OPEN_FILE, true);
    options.clearListAfterJoin = false;
    joinAndWait();
    EXPECT_EQ(readAt(output), "abc");
    const auto calls = shellCalls();
    ASSERT_EQ(calls.size(), 1u); // the file is not opened
    EXPECT_EQ(calls[0].file, systemExplorer());
    EXPECT_EQ(calls[0].parameters, L"/n,\"" + folder + L"\"");
}

TEST_F(LongPathTest, AddFolderFindsTheDeepParts) {
    const auto parts = deepSeries();
    int32_t position = -1;
    // Starts at the short temporary folder, so the scan has to go down through the nested levels,
    // crossing the limit on the way.
    scanFolder(position, u16(dir.path()), true);
    refreshList();
    EXPECT_EQ(listedPaths(),
              (std::vector<std::u16string>{u16(parts[0]), u16(parts[1]), u16(parts[2])}));
}
