#include "win_test_support.h"

#include "app/win/commands.h"
#include "i18n/catalogue.h"
#include "join/md5.h"
#include "join/win/output_path_edit.h"
#include "parts/win/list_view.h"
#include "res/resource.h"
#include "settings/win/settings_store.h"
#include "shell_recorder.h"

#include <commctrl.h>

#include <atomic>

namespace {

// Records the positions the progress bar receives. The main window's handling of the worker's
// first progress can ask for a stop or a close, while a large join still runs.
std::vector<LPARAM> positions;
WNDPROC progressPrevProc = nullptr;
WNDPROC mainPrevProc = nullptr;
enum class AtFirstPosition { Nothing, Stop, PressJ, Close } atFirst = AtFirstPosition::Nothing;

LRESULT CALLBACK recordingProgressProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == PBM_SETPOS)
        positions.push_back(LPARAM(wParam));
    return CallWindowProcW(progressPrevProc, window, message, wParam, lParam);
}

LRESULT CALLBACK steeringMainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP_PROGRESS) {
        if (wParam != 0) {
            if (atFirst == AtFirstPosition::Stop) {
                app.stopRequested = true;
            } else if (atFirst == AtFirstPosition::PressJ) {
                handleShortcut('J');
            } else if (atFirst == AtFirstPosition::Close) {
                PostMessageW(mainWindow, WM_CLOSE, 0, 0);
            }
            atFirst = AtFirstPosition::Nothing;
        }
    }
    return CallWindowProcW(mainPrevProc, window, message, wParam, lParam);
}

class JoinTest : public MainWindowTest {
  public:
    void SetUp() override {
        MainWindowTest::SetUp();
        positions.clear();
        atFirst = AtFirstPosition::Nothing;
        clearShellCalls();
        progressPrevProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
            app.progressBar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(recordingProgressProc)));
        mainPrevProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
            window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(steeringMainProc)));
        setChecked(IDC_AUTO_SORT, false);
        options.clearListAfterJoin = false;
    }

    // Parts of the given sizes named s.001, s.002, ...
    std::vector<std::wstring> makeParts(const std::vector<size_t>& sizes) {
        std::vector<std::wstring> paths;
        for (size_t i = 0; i < sizes.size(); ++i) {
            wchar_t name[16];
            wsprintfW(name, L"s.%03u", unsigned(i + 1));
            paths.push_back(dir.write(name, sizes[i], unsigned(i + 7)));
            whole += readWholeFile(paths.back());
        }
        addFiles(paths);
        return paths;
    }

    void showHashes(bool crc, bool md5) {
        if (menuChecked(IDM_DISABLE_HASH))
            command(IDM_DISABLE_HASH);
        setChecked(IDC_CRC_CHECK, crc);
        setChecked(IDC_MD5_CHECK, md5);
    }

    TempDir dir;
    std::string whole;
};

} // namespace

TEST_F(JoinTest, TwoPartsOf100000Bytes) {
    makeParts({100000, 100000});
    EXPECT_EQ(outputPath(), dir.file(L"s"));
    joinAndWait();
    EXPECT_EQ(readWholeFile(dir.file(L"s")), whole);
    EXPECT_EQ(positions, (std::vector<LPARAM>{0, 327, 500, 827, 1000}));
    EXPECT_EQ(statusText(), L"Files joined successfully!");
    EXPECT_EQ(app.statusColour, colourBlue);
    EXPECT_TRUE(app.stickyStatus); // the list stays
    EXPECT_EQ(itemText(IDC_JOIN), L"&Join");
    EXPECT_TRUE(IsWindowVisible(app.outputPathEdit));
    EXPECT_FALSE(IsWindowVisible(app.progressBar));
}

TEST_F(JoinTest, ChecksumsOfTheJoinedData) {
    makeParts({3, 0});
    // "abc" is the published example.
    HANDLE h = CreateFileW(dir.file(L"s.001").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n;
    WriteFile(h, "abc", 3, &n, nullptr);
    CloseHandle(h);
    showHashes(true, true);
    joinAndWait();
    EXPECT_EQ(windowText(app.crcEdit), L"352441c2");
    EXPECT_EQ(windowText(app.md5Edit), L"900150983cd24fb0d6963f7d28e17f72");
}

TEST_F(JoinTest, NoChecksumWithExitOrHashDisabled) {
    makeParts({10, 10});
    setChecked(IDC_CRC_CHECK, true); // the panel stays hidden: hashing is disabled
    joinAndWait();
    EXPECT_EQ(windowText(app.crcEdit), L"");
    showHashes(true, true);
    setChecked(IDC_EXIT_DONE, true);
    DialogAnswerer answerer({IDYES});
    joinAndWait();
    pumpUntil([&] { return !IsWindow(window); });
    EXPECT_FALSE(IsWindow(window)); // closed without a question
    window = nullptr;
    EXPECT_EQ(readWholeFile(dir.file(L"s")), whole);
}

TEST_F(JoinTest, AppendModeHashesTheWholeResult) {
    const auto paths = makeParts({70000, 3000, 5});
    showHashes(true, true);
    setChecked(IDC_APPEND, true);
    command(IDC_APPEND);
    joinAndWait();
    EXPECT_EQ(readWholeFile(paths[0]), whole);
    EXPECT_EQ(positions.back(), 1000); // total without the first part
    Md5Context expected;
    md5Init(expected);
    md5Update(expected, reinterpret_cast<const uint8_t*>(whole.data()), whole.size());
    char digest[33];
    md5Final(expected, digest);
    EXPECT_EQ(windowText(app.md5Edit), std::wstring(digest, digest + 32));
}

TEST_F(JoinTest, OverwriteQuestion) {
    makeParts({10, 10});
    const std::wstring out = dir.writeBytes(L"s", "keep");
    {
        DialogAnswerer answerer({IDNO});
        joinAndWait();
        ASSERT_EQ(answerer.seen().size(), 1u);
        EXPECT_EQ(answerer.seen()[0].text, L"Output file already exists. Do you wish to overwrite file?");
        EXPECT_EQ(answerer.seen()[0].caption, L"Kelvane");
    }
    EXPECT_EQ(readWholeFile(out), "keep");
    EXPECT_EQ(statusText(), L"Ready");
    DialogAnswerer answerer({IDYES});
    joinAndWait();
    EXPECT_EQ(readWholeFile(out), whole);
}

TEST_F(JoinTest, Failures) {
    struct Row {
        const char* name;
        std::function<void(JoinTest&, const std::vector<std::wstring>&)> arrange;
        const wchar_t* message;
    };
    const Row rows[] = {
        {"empty output path", [](JoinTest& t, auto&) { t.typeOutputPath(L""); }, L"Output file path is not specified!"},
        {"missing output folder",
         [](JoinTest& t, auto&) { t.typeOutputPath(t.dir.file(L"nowhere\\out")); },
         L"The specified output file cannot be created!"},
        {"output is a part",
         [](JoinTest& t, auto& p) { t.typeOutputPath(p[1]); }, L"The output file is one of the parts in the list!"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        removeAll(true);
        whole.clear();
        const auto parts = makeParts({10, 20});
        r.arrange(*this, parts);
        joinAndWait();
        EXPECT_EQ(statusText(), r.message);
        EXPECT_EQ(app.statusColour, colourRed);
        EXPECT_EQ(readWholeFile(parts[1]).size(), 20u); // nothing truncated
    }
}

TEST_F(JoinTest, PartRemovedOrReplacedByAFolderAfterItWasListed) {
    for (bool folder : {false, true}) {
        SCOPED_TRACE(folder);
        removeAll(true);
        DeleteFileW(dir.file(L"s").c_str());
        whole.clear();
        const auto parts = makeParts({10, 10, 5});
        DeleteFileW(parts[1].c_str());
        if (folder)
            CreateDirectoryW(parts[1].c_str(), nullptr);
        setChecked(IDC_DELETE_PARTS, true);
        options.useRecycleBin = false;
        joinAndWait();
        EXPECT_EQ(statusText(), L"File cannot be opened!");
        EXPECT_EQ(listedStatuses(), (std::vector<PartStatus>{StatusOk, StatusCannotRead, StatusOk}));
        EXPECT_EQ(readWholeFile(dir.file(L"s")).size(), 10u);
        EXPECT_TRUE(fileExists(parts[0])); // no after-join action
        EXPECT_TRUE(fileExists(parts[2]));
        RemoveDirectoryW(parts[1].c_str());
    }
}

TEST_F(JoinTest, PartThatHasGrownIsCopiedWhole) {
    const auto parts = makeParts({1000, 1000});
    dir.write(L"s.002", 3000, 99);
    joinAndWait();
    EXPECT_EQ(readWholeFile(dir.file(L"s")).size(), 4000u);
    EXPECT_EQ(positions.back(), 2000);
}

TEST_F(JoinTest, PartOverFourGibibytesCountsEveryThousandthOnce) {
    const int64_t size = (4ll << 30) + (1 << 20);
    addFiles({dir.sparse(L"s.001", size), dir.writeBytes(L"s.002", "tail")});
    joinAndWait();
    EXPECT_EQ(statusText(), L"Files joined successfully!");
    WIN32_FILE_ATTRIBUTE_DATA out;
    ASSERT_TRUE(GetFileAttributesExW(dir.file(L"s").c_str(), GetFileExInfoStandard, &out));
    EXPECT_EQ(int64_t(out.nFileSizeHigh) << 32 | out.nFileSizeLow, size + 4);
    DeleteFileW(dir.file(L"s").c_str());
    ASSERT_EQ(positions.size(), 1001u); // 0 to 1000, never wrapping past 4 GiB
    for (size_t i = 0; i < positions.size(); ++i)
        ASSERT_EQ(positions[i], LPARAM(i));
}

TEST_F(JoinTest, AppendingTheFirstPartToItselfIsRefused) {
    const auto parts = makeParts({10, 10});
    addFiles({parts[0]});
    setChecked(IDC_APPEND, true);
    command(IDC_APPEND);
    joinAndWait();
    EXPECT_EQ(statusText(), L"The output file is one of the parts in the list!");
    EXPECT_EQ(readWholeFile(parts[0]).size(), 10u);
}

TEST_F(JoinTest, StopLeavesWhatWasWrittenAndTheIdleText) {
    makeParts({100000000, 10});
    setChecked(IDC_DELETE_PARTS, true);
    showHashes(true, false);
    atFirst = AtFirstPosition::Stop;
    joinAndWait();
    EXPECT_LT(readWholeFile(dir.file(L"s")).size(), whole.size());
    EXPECT_EQ(readWholeFile(dir.file(L"s")).size() % 65536, 0u); // whole chunks only
    EXPECT_EQ(statusText(), L"Ready");
    EXPECT_EQ(windowText(app.crcEdit), L"");
    EXPECT_TRUE(fileExists(dir.file(L"s.001")));
}

TEST_F(JoinTest, JoinRefusesWithTooFewParts) {
    command(IDC_JOIN);
    EXPECT_EQ(statusText(), L"File list is empty, no files to join!");
    addFiles({dir.write(L"one", 1)});
    command(IDC_JOIN);
    EXPECT_EQ(statusText(), L"You have only one file in the list!");
}

TEST_F(JoinTest, PreJoinQuestionAnsweredNoTouchesNothing) {
    options.missingTestBeforeJoin = true;
    addFiles({dir.write(L"p.001", 10), dir.write(L"p.002", 10), dir.write(L"p.005", 10)});
    {
        DialogAnswerer answerer({IDNO});
        joinAndWait();
        ASSERT_EQ(answerer.seen().size(), 1u);
        EXPECT_EQ(answerer.seen()[0].caption, L"Test Missing Parts");
        EXPECT_NE(answerer.seen()[0].text.find(L"missing 2 part(s) with ordinal(s): 3, 4."), std::wstring::npos);
    }
    EXPECT_FALSE(fileExists(dir.file(L"p")));
    EXPECT_EQ(statusText(), L"Ready");
    DialogAnswerer answerer({IDYES});
    joinAndWait();
    EXPECT_TRUE(fileExists(dir.file(L"p")));
}

TEST_F(JoinTest, AfterJoinActionsInOrder) {
    const auto parts = makeParts({10, 20, 30});
    for (int id : {IDC_OPEN_FOLDER, IDC_OPEN_FILE, IDC_DELETE_PARTS})
        setChecked(id, true);
    options.clearListAfterJoin = true;
    joinAndWait();
    const auto calls = shellCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].file, L"explorer");
    EXPECT_EQ(calls[0].parameters, L"/n, /select,\"" + dir.file(L"s") + L"\"");
    EXPECT_EQ(calls[1].file, dir.file(L"s"));
    EXPECT_EQ(calls[2].what, L"recycle");
    EXPECT_EQ(calls[2].file, parts[0] + L'\0' + parts[1] + L'\0' + parts[2] + L'\0' + L'\0');
    EXPECT_EQ(app.parts.count, 0u);
    EXPECT_EQ(itemCount(), 0);
    EXPECT_FALSE(app.stickyStatus);
    EXPECT_EQ(statusText(), L"Files joined successfully!");
}

TEST_F(JoinTest, DeletePartsForGoodSparesTheFirstInAppendMode) {
    const auto parts = makeParts({10, 20, 30});
    options.useRecycleBin = false;
    setChecked(IDC_DELETE_PARTS, true);
    setChecked(IDC_APPEND, true);
    command(IDC_APPEND);
    joinAndWait();
    EXPECT_EQ(readWholeFile(parts[0]), whole);
    EXPECT_FALSE(fileExists(parts[1]));
    EXPECT_FALSE(fileExists(parts[2]));
}

TEST_F(JoinTest, ClosingDuringAJoinStopsAndWaitsForIt) {
    makeParts({100000000, 100000000});
    atFirst = AtFirstPosition::Close;
    DialogAnswerer answerer({IDYES});
    command(IDC_JOIN);
    EXPECT_TRUE(pumpUntil([&] { return !IsWindow(window); }, 30000));
    window = nullptr;
    EXPECT_FALSE(app.joinBusy);
    EXPECT_FALSE(app.workerThread);
    ASSERT_GE(answerer.seen().size(), 1u);
    EXPECT_EQ(answerer.seen()[0].caption, L"Join operation is in progress!");
    EXPECT_EQ(readWholeFile(settingsFilePath()).size(), 40u); // saved on the way out
}

TEST_F(JoinTest, JDuringAJoinAsksItToStop) {
    makeParts({100000000, 10});
    atFirst = AtFirstPosition::PressJ;
    joinAndWait();
    EXPECT_LT(readWholeFile(dir.file(L"s")).size(), whole.size());
    EXPECT_EQ(statusText(), L"Ready");
}
