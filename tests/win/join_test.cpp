#include "win_test_support.h"

#include "app/win/commands.h"
#include "app/win/settings_store.h"
#include "base/win/handles.h"
#include "failing_allocations.h"
#include "hash/crc32.h"
#include "hash/md5.h"
#include "i18n/catalogue.h"
#include "intake/win/intake.h"
#include "join/append_record.h"
#include "join/win/output_path_edit.h"
#include "parts/win/list_view.h"
#include "res/resource.h"
#include "shell_recorder.h"
#include "verify/checksum_files.h"

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>

namespace {

// Records the positions the progress bar receives. The main window's handling of the worker's
// first progress can ask for a stop or a close, and then release a held part, so that the join
// is still running whatever the speed of the machine.
std::vector<LPARAM> positions;
WNDPROC progressPrevProc = nullptr;
WNDPROC mainPrevProc = nullptr;
enum class AtFirstPosition {
    Nothing,
    Stop,
    PressJ,
    Close,
    EmptyList
} atFirst = AtFirstPosition::Nothing;
// Run at the first position too, before the release: the join is then under way (an append
// join's record written) and held.
std::function<void()> alsoAtFirst;
HeldPart* releaseAtFirst = nullptr;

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
            } else if (atFirst == AtFirstPosition::EmptyList) {
                removeAll(true);
            }
            atFirst = AtFirstPosition::Nothing;
            if (alsoAtFirst)
                std::exchange(alsoAtFirst, nullptr)();
            if (releaseAtFirst)
                releaseAtFirst->release();
            releaseAtFirst = nullptr;
        }
    }
    return CallWindowProcW(mainPrevProc, window, message, wParam, lParam);
}

// While shut, holds every thread the process starts before its first instruction, so that
// commands queued behind a Join are handled before its worker can run. The limit only keeps a
// thread that the commands wait for from hanging the test; it must outlast their handling, which
// opens the parts, on any machine.
std::atomic<HANDLE> threadGate{nullptr};

void NTAPI holdNewThreads(PVOID, DWORD reason, PVOID) {
    if (HANDLE gate = threadGate.load(); gate && reason == DLL_THREAD_ATTACH)
        WaitForSingleObject(gate, 120000);
}
// Run at every thread start, with the program's other TLS callbacks.
[[gnu::section(".CRT$XLY"), gnu::used]] const PIMAGE_TLS_CALLBACK holdNewThreadsCallback =
    holdNewThreads;

// A stand-in for the taskbar interface that records what it is asked and on which thread.
class TaskbarRecorder : public ITaskbarList3 {
  public:
    struct Call {
        bool state; // SetProgressState; otherwise SetProgressValue
        ULONGLONG value;
        DWORD thread;
        bool operator==(const Call&) const = default;
        friend void PrintTo(const Call& c, std::ostream* os) {
            *os << (c.state ? "state " : "value ") << c.value << " on thread " << c.thread;
        }
    };
    std::vector<Call> calls() {
        std::lock_guard<std::mutex> hold(lock);
        return recorded;
    }

    HRESULT STDMETHODCALLTYPE SetProgressValue(HWND, ULONGLONG completed,
                                               ULONGLONG total) override {
        EXPECT_EQ(total, 1000u);
        return record({false, completed, GetCurrentThreadId()});
    }
    HRESULT STDMETHODCALLTYPE SetProgressState(HWND, TBPFLAG state) override {
        return record({true, ULONGLONG(state), GetCurrentThreadId()});
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE HrInit() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE AddTab(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DeleteTab(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ActivateTab(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetActiveAlt(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE MarkFullscreenWindow(HWND, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RegisterTab(HWND, HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnregisterTab(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetTabOrder(HWND, HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetTabActive(HWND, HWND, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ThumbBarAddButtons(HWND, UINT, LPTHUMBBUTTON) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ThumbBarUpdateButtons(HWND, UINT, LPTHUMBBUTTON) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ThumbBarSetImageList(HWND, HIMAGELIST) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetOverlayIcon(HWND, HICON, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetThumbnailTooltip(HWND, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetThumbnailClip(HWND, RECT*) override { return E_NOTIMPL; }

  private:
    HRESULT record(Call call) {
        std::lock_guard<std::mutex> hold(lock);
        recorded.push_back(call);
        return S_OK;
    }
    std::mutex lock;
    std::vector<Call> recorded;
};

void setFileSize(const std::wstring& path, uint64_t size) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    LARGE_INTEGER at;
    at.QuadPart = LONGLONG(size);
    EXPECT_TRUE(SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && SetEndOfFile(h));
    CloseHandle(h);
}

class JoinTest : public MainWindowTest {
  public:
    void SetUp() override {
        MainWindowTest::SetUp();
        positions.clear();
        atFirst = AtFirstPosition::Nothing;
        alsoAtFirst = nullptr;
        releaseAtFirst = nullptr;
        clearShellCalls();
        progressPrevProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
            app.progressBar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(recordingProgressProc)));
        mainPrevProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(steeringMainProc)));
        setChecked(IDC_AUTO_SORT, false);
        options.clearListAfterJoin = false;
    }
    void TearDown() override {
        if (heldPart)
            heldPart->release(); // a failed test leaves no join waiting for it
        MainWindowTest::TearDown();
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

    // Parts s.001 and s.002 of the given sizes and s.003 held, listed in that order: a join of
    // them runs until the test releases s.003, which then ends empty.
    std::vector<std::wstring> makeHeldSeries(HeldPart*& held, size_t firstSize, size_t secondSize) {
        std::vector<std::wstring> parts{dir.write(L"s.001", firstSize, 7),
                                        dir.write(L"s.002", secondSize, 8), dir.file(L"s.003")};
        heldPart = std::make_unique<HeldPart>(parts[2]);
        held = heldPart.get();
        EXPECT_TRUE(held->made());
        whole = readWholeFile(parts[0]) + readWholeFile(parts[1]);
        addFiles(parts);
        return parts;
    }

    // Closes the window during a held join, answers Yes, and inside the close's wait for the
    // join presses Join and closes again (see duringCloseWait).
    void closeDuringAHeldJoin(bool quit);

    // Presses Join and takes the busy timer from the window before it carries out a message:
    // the test says when the timer fires, however long the join takes to start or to end.
    void joinWithoutBusyTimer() {
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDC_JOIN, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(window, IDC_JOIN)));
        KillTimer(window, busyTimerId);
        pumpPending();
    }

    void appendMode() {
        setChecked(IDC_APPEND, true);
        command(IDC_APPEND);
    }

    void showHashes(bool crc, bool md5) {
        if (menuChecked(IDM_DISABLE_HASH))
            command(IDM_DISABLE_HASH);
        setChecked(IDC_CRC_CHECK, crc);
        setChecked(IDC_MD5_CHECK, md5);
    }

    // A .md5 as md5sum writes it, for the whole file and each part, and an .sfv of the parts.
    void writeChecksumFiles(const std::vector<std::wstring>& parts) {
        std::string md5 = md5Hex(whole) + "  s\n", sfv = "; parts of s\r\n";
        for (const std::wstring& p : parts) {
            const std::string data = readWholeFile(p);
            const std::string name(p.begin() + p.rfind(L'\\') + 1, p.end());
            md5 += md5Hex(data) + " *" + name + "\n";
            uint32_t crc = crc32Start;
            crc32Update(reinterpret_cast<const uint8_t*>(data.data()), data.size(), crc);
            sfv += name + " " + crc32Text(crc) + "\r\n";
        }
        dir.writeBytes(L"s.md5", md5);
        dir.writeBytes(L"s.sfv", sfv);
    }

    static std::string md5Hex(const std::string& data) {
        Md5Context c;
        md5Init(c);
        md5Update(c, reinterpret_cast<const uint8_t*>(data.data()), data.size());
        Md5Digest digest;
        md5Final(c, digest);
        char text[33];
        md5DigestText(digest, text);
        return text;
    }

    TempDir dir;
    std::string whole;
    std::unique_ptr<HeldPart> heldPart; // released before the folder is removed
};

} // namespace

TEST_F(JoinTest, TwoPartsOf400000Bytes) {
    makeParts({400000, 400000});
    EXPECT_EQ(outputPath(), dir.file(L"s"));
    joinAndWait();
    EXPECT_EQ(readWholeFile(dir.file(L"s")), whole);
    // The first new position at once and the last at the end; between them as time passes.
    ASSERT_GE(positions.size(), 3u);
    EXPECT_EQ(positions[0], 0);
    EXPECT_EQ(positions[1], 327);
    EXPECT_EQ(positions.back(), 1000);
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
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
    HANDLE h = CreateFileW(dir.file(L"s.001").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                           nullptr);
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
    Md5Digest digest;
    md5Final(expected, digest);
    char text[33];
    md5DigestText(digest, text);
    EXPECT_EQ(windowText(app.md5Edit), std::wstring(text, text + 32));
}

TEST_F(JoinTest, OverwriteQuestion) {
    makeParts({10, 10});
    const std::wstring out = dir.writeBytes(L"s", "keep");
    {
        DialogAnswerer answerer({IDNO});
        joinAndWait();
        ASSERT_EQ(answerer.seen().size(), 1u);
        EXPECT_EQ(answerer.seen()[0].text,
                  L"Output file already exists. Do you wish to overwrite file?");
        EXPECT_EQ(answerer.seen()[0].caption, L"Kelvane");
    }
    EXPECT_EQ(readWholeFile(out), "keep");
    EXPECT_EQ(statusText(), L"Ready");
    DialogAnswerer answerer({IDYES});
    joinAndWait();
    EXPECT_EQ(readWholeFile(out), whole);
}

// An output path that names a folder is no file to replace: the join is refused unasked.
TEST_F(JoinTest, AnOutputPathNamingAFolderIsNotAskedAbout) {
    makeParts({10, 20});
    ASSERT_TRUE(CreateDirectoryW(dir.file(L"sub").c_str(), nullptr));
    for (const std::wstring& typed : {dir.file(L"sub"), std::wstring(L"sub\\")}) {
        SCOPED_TRACE(std::string(typed.begin(), typed.end()));
        DialogAnswerer answerer({IDYES});
        typeOutputPath(typed);
        joinAndWait();
        EXPECT_TRUE(answerer.seen().empty());
        EXPECT_EQ(statusText(), L"The specified output file cannot be created!");
        EXPECT_EQ(app.statusColour, colourRed);
    }
}

// A name that Windows takes for a device (NUL, CON, COM1, in any folder and with any
// extension) opens no file: what is written there is gone, and the parts must stay, with or
// without Delete parts.
TEST_F(JoinTest, AnOutputPathNamingADeviceIsNoFileToJoinInto) {
    const auto parts = makeParts({10, 20});
    options.useRecycleBin = false;
    for (const wchar_t* typed : {L"nul", L"NUL.bin"}) {
        for (const bool deleteParts : {false, true}) {
            SCOPED_TRACE(std::string(typed, typed + wcslen(typed)) +
                         (deleteParts ? ", Delete parts" : ""));
            setChecked(IDC_DELETE_PARTS, deleteParts);
            DialogAnswerer answerer({IDYES});
            typeOutputPath(typed);
            joinAndWait();
            EXPECT_EQ(statusText(), L"The specified output file cannot be created!");
            EXPECT_EQ(app.statusColour, colourRed);
            for (const std::wstring& part : parts)
                EXPECT_TRUE(fileExists(part));
        }
    }
}

TEST_F(JoinTest, Failures) {
    struct Row {
        const char* name;
        std::function<void(JoinTest&, const std::vector<std::wstring>&)> arrange;
        const wchar_t* message;
    };
    const Row rows[] = {
        {"empty output path", [](JoinTest& t, auto&) { t.typeOutputPath(L""); },
         L"Output file path is not specified!"},
        {"missing output folder",
         [](JoinTest& t, auto&) { t.typeOutputPath(t.dir.file(L"nowhere\\out")); },
         L"The specified output file cannot be created!"},
        {"output is a part", [](JoinTest& t, auto& p) { t.typeOutputPath(p[1]); },
         L"The output file is one of the parts in the list!"},
        {"output is another name of a part",
         [](JoinTest& t, auto& p) {
             ASSERT_TRUE(CreateHardLinkW(t.dir.file(L"link").c_str(), p[1].c_str(), nullptr));
             t.typeOutputPath(t.dir.file(L"link"));
         },
         L"The output file is one of the parts in the list!"},
        // On a file system with streams, the output would be written inside the part, and
        // deleting the parts would delete it too.
        {"output is a stream of a part",
         [](JoinTest& t, auto& p) { t.typeOutputPath(p[1] + L":x"); },
         L"The output file is one of the parts in the list!"},
        {"output is a part by a relative name",
         [](JoinTest& t, auto&) { t.typeOutputPath(L"s.002"); },
         L"The output file is one of the parts in the list!"},
    };
    // A relative name is read beside the first part, not in the current directory.
    TempDir other;
    const CurrentDirectory elsewhere(other.path());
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

// A typed output path is read where the program proposes the output, beside the first part,
// whatever the current directory, and as Windows reads it: the after-join actions are given it
// in full. The edit keeps what was typed.
TEST_F(JoinTest, ATypedOutputPathIsReadInTheFirstPartsFolder) {
    makeParts({10, 20});
    TempDir other;
    const CurrentDirectory elsewhere(other.path());
    ASSERT_TRUE(CreateDirectoryW(dir.file(L"sub").c_str(), nullptr));
    const std::wstring drive = dir.path().substr(0, 2), onDrive = dir.path().substr(2);
    const std::pair<std::wstring, std::wstring> rows[] = {
        {L"joined.avi", dir.file(L"joined.avi")},
        {L"sub\\joined.avi", dir.file(L"sub\\joined.avi")},
        {L"sub/../up.avi", dir.file(L"up.avi")},
        {onDrive + L"\\rooted.avi", dir.file(L"rooted.avi")},
        {drive + L"drive.avi", dir.file(L"drive.avi")}, // the drive's current directory is other
        {dir.file(L"trimmed.avi. "), dir.file(L"trimmed.avi")},
    };
    setChecked(IDC_OPEN_FOLDER, true);
    setChecked(IDC_OPEN_FILE, true);
    for (const auto& [typed, full] : rows) {
        SCOPED_TRACE(std::string(typed.begin(), typed.end()));
        clearShellCalls();
        typeOutputPath(typed);
        joinAndWait();
        EXPECT_EQ(statusText(), L"Files joined successfully!");
        EXPECT_EQ(readWholeFile(full), whole);
        const auto calls = shellCalls();
        EXPECT_EQ(calls.size(), 2u);
        if (calls.size() != 2)
            continue;
        EXPECT_EQ(calls[0].parameters, L"/n, /select,\"" + full + L"\"");
        EXPECT_EQ(calls[1].file, full);
        EXPECT_EQ(outputPath(), typed);
    }
    WIN32_FIND_DATAW found;
    EXPECT_FALSE(FindHandle(FindFirstFileW(other.file(L"*.avi").c_str(), &found)));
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
        EXPECT_EQ(listedStatuses(),
                  (std::vector<PartStatus>{StatusOk, StatusCannotRead, StatusOk}));
        EXPECT_FALSE(fileExists(dir.file(L"s"))); // found before the output was created
        EXPECT_TRUE(fileExists(parts[0]));        // no after-join action
        EXPECT_TRUE(fileExists(parts[2]));
        RemoveDirectoryW(parts[1].c_str());
    }
}

TEST_F(JoinTest, PartThatChangedSizeFailsTheJoin) {
    for (size_t size : {999, 1001, 0}) {
        SCOPED_TRACE(size);
        removeAll(true);
        DeleteFileW(dir.file(L"s").c_str());
        const auto parts = makeParts({1000, 1000, 1000});
        dir.write(L"s.002", size, 99);
        setChecked(IDC_DELETE_PARTS, true);
        options.useRecycleBin = false;
        showHashes(true, true);
        joinAndWait();
        EXPECT_EQ(statusText(), L"File size changed since it was listed!");
        EXPECT_EQ(app.statusColour, colourRed);
        EXPECT_EQ(listedStatuses(),
                  (std::vector<PartStatus>{StatusOk, StatusSizeChanged, StatusOk}));
        EXPECT_NE(w(partTooltipText(listedParts, 1))
                      .find(L"error: file size changed since it was listed!"),
                  std::wstring::npos);
        EXPECT_EQ(windowText(app.crcEdit), L"");
        for (const auto& p : parts)
            EXPECT_TRUE(fileExists(p)); // no after-join action
    }
}

TEST_F(JoinTest, PartListedWithoutASizeIsMeasuredBeforeTheJoin) {
    makeParts({1000});
    addFiles({dir.file(L"s.002")}); // not there yet: listed without a size
    ASSERT_EQ(listedParts.last->item.size, sizeNotGiven);
    whole += readWholeFile(dir.write(L"s.002", 10, 5));
    joinAndWait();
    EXPECT_EQ(statusText(), L"Files joined successfully!");
    EXPECT_EQ(readWholeFile(dir.file(L"s")), whole);
    EXPECT_EQ(positions, (std::vector<LPARAM>{0, 990, 1000}));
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
    // Rising to 1000, never wrapping past 4 GiB, each value once.
    EXPECT_EQ(positions.back(), 1000);
    EXPECT_TRUE(std::adjacent_find(positions.begin(), positions.end(),
                                   [](LPARAM a, LPARAM b) { return a >= b; }) == positions.end());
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

TEST_F(JoinTest, StopLeavesWhatWasWrittenAndSaysSo) {
    HeldPart* held = nullptr;
    const auto parts = makeHeldSeries(held, 200000, 200000);
    setChecked(IDC_DELETE_PARTS, true);
    showHashes(true, false);
    atFirst = AtFirstPosition::Stop;
    releaseAtFirst = held;
    joinAndWait();
    // The stop may come at any chunk, or once the held part is reached.
    const std::string out = readWholeFile(dir.file(L"s"));
    EXPECT_TRUE(whole.compare(0, out.size(), out) == 0);
    EXPECT_EQ(statusText(), L"Stopped: s holds only part of the parts.");
    EXPECT_EQ(app.statusColour, colourRed);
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
        EXPECT_NE(answerer.seen()[0].text.find(L"missing 2 part(s) with ordinal(s): 3, 4."),
                  std::wstring::npos);
    }
    EXPECT_FALSE(fileExists(dir.file(L"p")));
    EXPECT_EQ(statusText(), L"Ready");
    DialogAnswerer answerer({IDYES});
    joinAndWait();
    EXPECT_TRUE(fileExists(dir.file(L"p")));
}

TEST_F(JoinTest, APartListedTwiceIsAskedAboutAndNoEndsTheJoin) {
    options.missingTestBeforeJoin = true;
    const std::wstring second = dir.write(L"p.002", 10);
    addFiles({dir.write(L"p.001", 10), second, second, dir.write(L"p.003", 10)});
    {
        DialogAnswerer answerer({IDNO});
        joinAndWait();
        ASSERT_EQ(answerer.seen().size(), 1u);
        EXPECT_EQ(answerer.seen()[0].caption, L"Test Missing Parts");
        EXPECT_EQ(answerer.seen()[0].text.find(second + L" is in the list more than once."), 0u);
        EXPECT_EQ(answerer.seen()[0].text.find(L"missing"), std::wstring::npos);
    }
    EXPECT_FALSE(fileExists(dir.file(L"p")));
    EXPECT_EQ(statusText(), L"Ready");
}

// Parts that came in with the extended prefix, here from the command line, reach the shell in
// their normal form, which alone it reads.
TEST_F(JoinTest, AfterJoinActionsGiveTheShellTheNormalFormOfExtendedPaths) {
    std::vector<std::wstring> parts;
    for (auto name : {L"s.001", L"s.002", L"s.003"})
        parts.push_back(dir.write(name, 10));
    recreateWindow([] {}, std::wstring(plainCommandLine) + L" \"\\\\?\\" + parts[0] + L"\"");
    ASSERT_EQ(listedParts.count, 3u);
    for (int id : {IDC_OPEN_FOLDER, IDC_OPEN_FILE, IDC_DELETE_PARTS})
        setChecked(id, true);
    joinAndWait();
    EXPECT_EQ(statusText(), L"Files joined successfully!");
    const auto calls = shellCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].parameters, L"/n, /select,\"" + dir.file(L"s") + L"\"");
    EXPECT_EQ(calls[1].file, dir.file(L"s"));
    EXPECT_EQ(calls[2].file, parts[0] + L'\0' + parts[1] + L'\0' + parts[2] + L'\0' + L'\0');
}

TEST_F(JoinTest, AfterJoinActionsInOrder) {
    const auto parts = makeParts({10, 20, 30});
    for (int id : {IDC_OPEN_FOLDER, IDC_OPEN_FILE, IDC_DELETE_PARTS})
        setChecked(id, true);
    options.clearListAfterJoin = true;
    joinAndWait();
    const auto calls = shellCalls();
    ASSERT_EQ(calls.size(), 3u);
    // By its full path: a bare name is looked for in the current directory first.
    EXPECT_EQ(calls[0].file, systemExplorer());
    EXPECT_EQ(calls[0].parameters, L"/n, /select,\"" + dir.file(L"s") + L"\"");
    EXPECT_EQ(calls[1].file, dir.file(L"s"));
    EXPECT_EQ(calls[2].what, L"recycle");
    EXPECT_EQ(calls[2].file, parts[0] + L'\0' + parts[1] + L'\0' + parts[2] + L'\0' + L'\0');
    for (const ShellCall& call : calls) {
        EXPECT_TRUE(call.comReady);
        EXPECT_EQ(call.owner, window); // the shell's own questions show above the window
    }
    EXPECT_EQ(listedParts.count, 0u);
    EXPECT_EQ(itemCount(), 0);
    EXPECT_FALSE(app.stickyStatus);
    EXPECT_EQ(statusText(), L"Files joined successfully!");
}

namespace {

// Asks the window, once, to end the session when the join shows its success before it
// deletes the parts: past the join's last look at a stop request.
WNDPROC statusPrevProc = nullptr;
LRESULT CALLBACK sessionEndAtSuccessProc(HWND label, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETTEXT && app.joinBusy && statusPrevProc &&
        lstrcmpW(reinterpret_cast<const wchar_t*>(lParam), L"Files joined successfully!") == 0) {
        PostMessageW(mainWindow, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
        SetWindowLongPtrW(label, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(statusPrevProc));
        const WNDPROC previous = std::exchange(statusPrevProc, nullptr);
        return CallWindowProcW(previous, label, message, wParam, lParam);
    }
    return CallWindowProcW(statusPrevProc, label, message, wParam, lParam);
}

} // namespace

TEST_F(JoinTest, SessionEndAsAJoinWithExitEndsKeepsTheSettingsOfTheWholeWindow) {
    // The join ends during the session end's wait and closes the window (Exit): what was
    // saved must be the window as it stood, not the checkboxes of a window already gone.
    makeParts({10, 10});
    setChecked(IDC_EXIT_DONE, true);
    setChecked(IDC_DELETE_PARTS, true);
    statusPrevProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
        app.statusLabel, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(sessionEndAtSuccessProc)));
    command(IDC_JOIN);
    EXPECT_TRUE(pumpUntil([&] {
        return !app.joinBusy && (!app.workerThread ||
                                 WaitForSingleObject(app.workerThread.get(), 0) == WAIT_OBJECT_0);
    }));
    pumpPending();
    // The session's end ends the process: the Exit's close, asked for during the wait, did
    // nothing to the window.
    EXPECT_TRUE(IsWindow(window));
    EXPECT_FALSE(statusPrevProc); // the session end came during the join
    EXPECT_EQ(readWholeFile(dir.file(L"s")), whole);
    const std::string saved = readWholeFile(settingsFilePath());
    ASSERT_EQ(saved.size(), 40u);
    EXPECT_EQ(saved[15], 1); // Delete parts
}

TEST_F(JoinTest, PartsLeftAfterTheDeletionAreNamed) {
    const auto parts = makeParts({10, 20, 30});
    setChecked(IDC_DELETE_PARTS, true);
    // The shell says it left some (a question cancelled, a file in use): each one that is
    // still there is named, and with Exit the program stays to say so.
    failRecycling();
    setChecked(IDC_EXIT_DONE, true);
    joinAndWait();
    ASSERT_TRUE(IsWindow(window));
    setChecked(IDC_EXIT_DONE, false);
    EXPECT_EQ(statusText(), L"Files joined, but these parts were not deleted: s.001, s.002, s.003");
    EXPECT_EQ(app.statusColour, colourRed);
    ASSERT_EQ(shellCalls().size(), 1u);
    // For good: a part another program holds without letting it be deleted stays, and is named.
    options.useRecycleBin = false;
    FileHandle other(CreateFileW(parts[1].c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(other);
    DialogAnswerer answerer({IDYES});
    joinAndWait();
    EXPECT_EQ(statusText(), L"Files joined, but these parts were not deleted: s.002");
    EXPECT_FALSE(fileExists(parts[0]));
    EXPECT_TRUE(fileExists(parts[1]));
    EXPECT_FALSE(fileExists(parts[2]));
}

TEST_F(JoinTest, APathListedTwiceGoesToTheRecycleBinOnce) {
    const auto parts = makeParts({10, 20});
    addFiles({parts[1]});
    whole += readWholeFile(parts[1]);
    setChecked(IDC_DELETE_PARTS, true);
    DialogAnswerer answerer({IDYES, IDYES}); // whatever the program asks of a doubled part
    joinAndWait();
    ASSERT_EQ(shellCalls().size(), 1u);
    EXPECT_EQ(shellCalls()[0].file, parts[0] + L'\0' + parts[1] + L'\0' + L'\0');
}

TEST_F(JoinTest, APartLockedByAnotherProgramFailsTheJoinBeforeTheOutputIsTouched) {
    const auto parts = makeParts({10, 10, 5});
    const std::wstring out = dir.writeBytes(L"s", "a good earlier join");
    FileHandle other(
        CreateFileW(parts[2].c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(other);
    DialogAnswerer answerer({IDYES});
    joinAndWait();
    EXPECT_TRUE(answerer.seen().empty()); // not even asked to replace it
    EXPECT_EQ(statusText(), L"File cannot be opened!");
    EXPECT_EQ(listedStatuses(), (std::vector<PartStatus>{StatusOk, StatusOk, StatusInUse}));
    EXPECT_EQ(readWholeFile(out), "a good earlier join");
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

TEST_F(JoinTest, DeletionsTakeThePartsTheJoinStartedFrom) {
    // The list emptied under a running join, as only the program itself can do it.
    HeldPart* held = nullptr;
    const auto parts = makeHeldSeries(held, 300000, 300000);
    setChecked(IDC_DELETE_PARTS, true);
    atFirst = AtFirstPosition::EmptyList;
    releaseAtFirst = held;
    joinAndWait();
    EXPECT_EQ(itemCount(), 0);
    EXPECT_EQ(statusText(), L"Files joined successfully!");
    EXPECT_TRUE(readWholeFile(dir.file(L"s")) == whole);
    ASSERT_EQ(shellCalls().size(), 1u);
    EXPECT_EQ(shellCalls()[0].what, L"recycle");
    EXPECT_EQ(shellCalls()[0].file, parts[0] + L'\0' + parts[1] + L'\0' + parts[2] + L'\0' + L'\0');
}

TEST_F(JoinTest, ClosingDuringAJoinStopsAndWaitsForIt) {
    HeldPart* held = nullptr;
    makeHeldSeries(held, 300000, 10);
    setChecked(IDC_DELETE_PARTS, true);
    atFirst = AtFirstPosition::Close;
    // The window waits for the join in the close's own loop; the part ends once the answer
    // has asked the join to stop.
    held->releaseWhen([] { return app.stopRequested.load(); });
    DialogAnswerer answerer({IDYES});
    command(IDC_JOIN);
    EXPECT_TRUE(pumpUntil([&] { return !IsWindow(window); }));
    window = nullptr;
    EXPECT_FALSE(app.joinBusy);
    EXPECT_FALSE(app.workerThread);
    ASSERT_GE(answerer.seen().size(), 1u);
    EXPECT_EQ(answerer.seen()[0].caption, L"Join operation is in progress!");
    EXPECT_EQ(readWholeFile(settingsFilePath()).size(), 40u); // saved on the way out
    EXPECT_TRUE(fileExists(dir.file(L"s.001")));              // a stopped join deletes nothing
}

namespace {

// What the window does while it waits for the join before it closes, carried out in the wait's
// own loop: the worker is held, its stop asked for and the question answered.
struct CloseWait {
    HeldPart* held = nullptr;
    bool quit = false; // a WM_QUIT arrives during the wait, which then gives up
    bool handleKept = false;
    HANDLE waitedOn = nullptr;
} closeWait;

void duringCloseWait() {
    closeWait.waitedOn = app.workerThread.get();
    // The worker's last steps, as this thread sees them: busy no longer, but still running.
    app.joinBusy = false;
    SendMessageW(mainWindow, WM_COMMAND, MAKEWPARAM(IDC_JOIN, BN_CLICKED), 0);
    handleShortcut('J');
    SendMessageW(mainWindow, WM_CLOSE, 0, 0); // Alt+F4, or the Exit of the join ending now
    closeWait.handleKept = app.workerThread.get() == closeWait.waitedOn;
    if (closeWait.quit)
        PostQuitMessage(0);
    else
        closeWait.held->release();
}

void JoinTest::closeDuringAHeldJoin(bool quit) {
    HeldPart* held = nullptr;
    makeHeldSeries(held, 300000, 10);
    DialogAnswerer answerer({IDYES, IDYES});
    closeWait = CloseWait{held, quit};
    atFirst = AtFirstPosition::Close;
    // Its chance comes as the question closes, which the wait then follows.
    WhenReady during(
        [&] { return app.stopRequested && answerer.seen().size() == 1 && !visibleDialog(); },
        duringCloseWait);
    command(IDC_JOIN);
    EXPECT_TRUE(pumpUntil([&] { return !IsWindow(window); }));
    window = nullptr;
    EXPECT_TRUE(during.done());
    EXPECT_TRUE(closeWait.handleKept);
    EXPECT_EQ(answerer.seen().size(), 1u); // asked once
    if (!quit) {
        const std::string out = readWholeFile(dir.file(L"s"));
        EXPECT_TRUE(whole.compare(0, out.size(), out) == 0); // one join, stopped
    }
}

} // namespace

TEST_F(JoinTest, NothingStartsOrAsksWhileTheCloseWaitsForTheJoin) {
    closeDuringAHeldJoin(false);
    EXPECT_FALSE(app.workerThread);
}

TEST_F(JoinTest, ACloseWhoseWaitGaveUpKeepsTheWorkersHandle) {
    closeDuringAHeldJoin(true);
    // The worker still runs: its handle stays, for the entry point to wait on.
    ASSERT_TRUE(app.workerThread);
    EXPECT_EQ(app.workerThread.get(), closeWait.waitedOn);
    EXPECT_EQ(WaitForSingleObject(app.workerThread.get(), 0), DWORD(WAIT_TIMEOUT));
    heldPart->release();
    EXPECT_TRUE(
        pumpUntil([] { return WaitForSingleObject(app.workerThread.get(), 0) == WAIT_OBJECT_0; }));
}

TEST_F(JoinTest, ASessionEndThatClosesTheProgramSavesTheSettingsOnce) {
    // Every save reads the Exit checkbox once.
    static int reads = 0;
    static WNDPROC previous = nullptr;
    reads = 0;
    HWND exitBox = GetDlgItem(window, IDC_EXIT_DONE);
    previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
        exitBox, GWLP_WNDPROC,
        reinterpret_cast<LONG_PTR>(+[](HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
            if (message == BM_GETCHECK)
                ++reads;
            return CallWindowProcW(previous, box, message, wParam, lParam);
        })));
    SendMessageW(window, WM_ENDSESSION, TRUE, ENDSESSION_CLOSEAPP);
    EXPECT_FALSE(IsWindow(window));
    window = nullptr;
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(readWholeFile(settingsFilePath()).size(), 40u);
}

TEST_F(JoinTest, JDuringAJoinAsksItToStop) {
    HeldPart* held = nullptr;
    makeHeldSeries(held, 200000, 10);
    atFirst = AtFirstPosition::PressJ;
    releaseAtFirst = held;
    joinAndWait();
    const std::string out = readWholeFile(dir.file(L"s"));
    EXPECT_TRUE(whole.compare(0, out.size(), out) == 0);
    EXPECT_EQ(statusText(), L"Stopped: s holds only part of the parts.");
}

TEST_F(JoinTest, AppendJoinThatDoesNotSucceedLeavesTheFirstPartAsItWas) {
    struct Row {
        const char* name;
        bool hashes;
        std::function<void(JoinTest&, const std::vector<std::wstring>&)> spoil, mend;
        const wchar_t* message;
        const wchar_t* mended = L"Files joined successfully!";
    };
    const std::string third = patternBytes(5000, 9);
    std::string damagedThird = third;
    damagedThird[4321] ^= 1;
    const Row rows[] = {
        {"a part cannot be opened", false,
         [](JoinTest&, auto& p) { MoveFileW(p[2].c_str(), (p[2] + L".away").c_str()); },
         [](JoinTest&, auto& p) { MoveFileW((p[2] + L".away").c_str(), p[2].c_str()); },
         L"File cannot be opened!"},
        {"a part is shorter than listed", true,
         [](JoinTest& t, auto&) { t.dir.write(L"s.003", 4999, 9); },
         [&](JoinTest& t, auto&) { t.dir.writeBytes(L"s.003", third); },
         L"File size changed since it was listed!"},
        {"a part does not match the checksum files", true,
         [&](JoinTest& t, auto& p) {
             t.writeChecksumFiles(p);
             t.dir.writeBytes(L"s.003", damagedThird);
         },
         [&](JoinTest& t, auto&) { t.dir.writeBytes(L"s.003", third); },
         L"1 part(s) do not match s.md5, s.sfv!",
         L"Files joined and verified against s.md5, s.sfv."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        removeAll(true);
        whole.clear();
        const auto parts = makeParts({1000, 300000, 5000});
        const std::string first = readWholeFile(parts[0]);
        appendMode();
        showHashes(r.hashes, r.hashes);
        r.spoil(*this, parts);
        joinAndWait();
        EXPECT_EQ(statusText(), r.message);
        EXPECT_TRUE(readWholeFile(parts[0]) == first); // byte for byte
        r.mend(*this, parts);
        joinAndWait();
        EXPECT_EQ(statusText(), r.mended);
        EXPECT_TRUE(readWholeFile(parts[0]) == whole);
    }
}

TEST_F(JoinTest, StoppingAnAppendJoinLeavesTheFirstPartAsItWas) {
    HeldPart* held = nullptr;
    const auto parts = makeHeldSeries(held, 1000, 300000);
    const std::string first = readWholeFile(parts[0]);
    appendMode();
    showHashes(true, true);
    atFirst = AtFirstPosition::Stop;
    releaseAtFirst = held;
    joinAndWait();
    EXPECT_EQ(statusText(), L"Ready");
    EXPECT_TRUE(readWholeFile(parts[0]) == first);
}

TEST_F(JoinTest, ClosingDuringAnAppendJoinLeavesTheFirstPartAsItWas) {
    HeldPart* held = nullptr;
    const auto parts = makeHeldSeries(held, 1000, 300000);
    const std::string first = readWholeFile(parts[0]);
    appendMode();
    atFirst = AtFirstPosition::Close;
    held->releaseWhen([] { return app.stopRequested.load(); });
    {
        DialogAnswerer answerer({IDYES});
        command(IDC_JOIN);
        ASSERT_TRUE(pumpUntil([&] { return !IsWindow(window); }));
        window = nullptr;
        EXPECT_EQ(answerer.seen().size(), 1u);
    }
    EXPECT_TRUE(readWholeFile(parts[0]) == first);
    heldPart.reset(); // removes it
    dir.writeBytes(L"s.003", "end");
    recreateWindow();
    addFiles(parts);
    appendMode();
    joinAndWait();
    EXPECT_EQ(statusText(), L"Files joined successfully!");
    EXPECT_TRUE(readWholeFile(parts[0]) == whole + "end");
}

TEST_F(JoinTest, AppendJoinOfAFirstPartThatChangedSinceItWasListedIsRefused) {
    // As after an append join that kept the list: a second one would append the parts again.
    const auto parts = makeParts({1000, 10});
    appendMode();
    joinAndWait();
    EXPECT_EQ(statusText(), L"Files joined successfully!");
    joinAndWait();
    EXPECT_EQ(statusText(), L"File size changed since it was listed!");
    EXPECT_EQ(listedStatuses(), (std::vector<PartStatus>{StatusSizeChanged, StatusOk}));
    EXPECT_TRUE(readWholeFile(parts[0]) == whole);
}

TEST_F(JoinTest, AppendToAFirstPartOver4GiB) {
    // Sparse: the file takes no room, and without hashing nothing reads it.
    const uint64_t size = (4ull << 30) + 4;
    const std::wstring first = dir.writeBytes(L"big.001", "head");
    setFileSize(first, size - 4);
    {
        HANDLE h =
            CreateFileW(first.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        DWORD n = 0;
        ASSERT_TRUE(WriteFile(h, "last", 4, &n, nullptr));
        CloseHandle(h);
    }
    const std::wstring second = dir.writeBytes(L"big.002", "tail2");
    const std::wstring third = dir.writeBytes(L"big.003", "xyz");
    addFiles({first, second, third});
    ASSERT_EQ(listedParts.first->item.size, size);
    appendMode();
    auto endOfFirst = [&](uint64_t from) {
        std::string bytes(64, '\0');
        HANDLE h = CreateFileW(first.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               0, nullptr);
        LARGE_INTEGER at, end;
        at.QuadPart = from;
        DWORD n = 0;
        SetFilePointerEx(h, at, nullptr, FILE_BEGIN);
        ReadFile(h, bytes.data(), 64, &n, nullptr);
        GetFileSizeEx(h, &end);
        CloseHandle(h);
        bytes.resize(n);
        return std::make_pair(uint64_t(end.QuadPart), bytes);
    };

    MoveFileW(third.c_str(), (third + L".away").c_str());
    joinAndWait();
    EXPECT_EQ(statusText(), L"File cannot be opened!");
    EXPECT_EQ(endOfFirst(size - 4), std::make_pair(size, std::string("last")));

    MoveFileW((third + L".away").c_str(), third.c_str());
    joinAndWait();
    EXPECT_EQ(statusText(), L"Files joined successfully!");
    EXPECT_EQ(endOfFirst(size - 4), std::make_pair(size + 8, std::string("lasttail2xyz")));
    EXPECT_EQ(endOfFirst(0).second.substr(0, 4), "head");
}

TEST_F(JoinTest, TwoQueuedJoinCommandsStartOneWorker) {
    makeParts({3000000, 10});
    DialogAnswerer answerer({IDNO, IDNO}); // a second worker would ask before replacing the output
    HANDLE gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    threadGate = gate;
    for (int i = 0; i < 2; ++i)
        PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDC_JOIN, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(window, IDC_JOIN)));
    pumpPending();
    threadGate = nullptr;
    SetEvent(gate);
    CloseHandle(gate);
    ASSERT_TRUE(pumpUntil([] {
        return !app.joinBusy && WaitForSingleObject(app.workerThread.get(), 0) == WAIT_OBJECT_0;
    }));
    pumpPending();
    EXPECT_EQ(std::count(positions.begin(), positions.end(), 0), 1); // one worker began
    EXPECT_TRUE(answerer.seen().empty());
    const std::string out = readWholeFile(dir.file(L"s"));
    if (statusText() == L"Files joined successfully!") {
        EXPECT_TRUE(out == whole);
    } else {
        // Stopped by the second command, before the output was made or during the copy.
        EXPECT_TRUE(statusText() == L"Ready" ||
                    statusText() == L"Stopped: s holds only part of the parts.");
        EXPECT_TRUE(whole.compare(0, out.size(), out) == 0);
    }
}

namespace {

// Counts the texts the Join button is given while a join runs.
int joinButtonTexts = 0;
WNDPROC joinButtonPrevProc = nullptr;
LRESULT CALLBACK countingJoinButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETTEXT && app.joinBusy)
        ++joinButtonTexts;
    return CallWindowProcW(joinButtonPrevProc, button, message, wParam, lParam);
}

} // namespace

TEST_F(JoinTest, TheWindowShowsBusyOnlyWhenTheJoinStillRunsAsTheBusyTimerFires) {
    const auto idle = [&] {
        return itemText(IDC_JOIN) == L"&Join" && IsWindowVisible(app.outputPathEdit) &&
               !IsWindowVisible(app.progressBar) && IsWindowEnabled(app.appendCheckbox) &&
               IsWindowEnabled(GetDlgItem(window, IDC_CRC_CHECK));
    };
    // A join that ends before the timer: the window never changes, and a tick that was
    // already queued as it ended shows nothing.
    makeParts({10, 20});
    joinButtonTexts = 0;
    joinButtonPrevProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(GetDlgItem(window, IDC_JOIN), GWLP_WNDPROC,
                          reinterpret_cast<LONG_PTR>(countingJoinButtonProc)));
    joinWithoutBusyTimer();
    ASSERT_TRUE(pumpUntil([] { return !app.joinBusy; }));
    pumpPending();
    SendMessageW(window, WM_TIMER, busyTimerId, 0);
    EXPECT_EQ(joinButtonTexts, 0);
    EXPECT_TRUE(idle());
    EXPECT_EQ(statusText(), L"Files joined successfully!");

    // A join that still runs: idle until the timer, busy from then on, idle again at its end.
    removeAll(true);
    DeleteFileW(dir.file(L"s").c_str());
    HeldPart* held = nullptr;
    makeHeldSeries(held, 100, 200);
    joinWithoutBusyTimer();
    pumpPending();
    EXPECT_TRUE(idle());
    SendMessageW(window, WM_TIMER, busyTimerId, 0);
    EXPECT_EQ(itemText(IDC_JOIN), L"&Stop");
    EXPECT_EQ(statusText(), L"Joining...");
    EXPECT_FALSE(IsWindowVisible(app.outputPathEdit));
    EXPECT_TRUE(IsWindowVisible(app.progressBar));
    EXPECT_FALSE(IsWindowEnabled(app.appendCheckbox));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, IDC_EXIT_DONE)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, IDC_MD5_CHECK)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window, IDC_DELETE_PARTS))); // "When done" stays
    held->release();
    ASSERT_TRUE(pumpUntil([] { return !app.joinBusy; }));
    pumpPending();
    EXPECT_TRUE(idle());
    EXPECT_EQ(statusText(), L"Files joined successfully!");
    EXPECT_TRUE(readWholeFile(dir.file(L"s")) == whole);
    SetWindowLongPtrW(GetDlgItem(window, IDC_JOIN), GWLP_WNDPROC,
                      reinterpret_cast<LONG_PTR>(joinButtonPrevProc));
}

TEST_F(JoinTest, JoinPressedBeforeTheWindowShowsBusyStopsTheJoin) {
    HeldPart* held = nullptr;
    makeHeldSeries(held, 200000, 10);
    DialogAnswerer answerer({IDNO}); // a second join would ask before replacing the output
    joinWithoutBusyTimer();
    ASSERT_EQ(itemText(IDC_JOIN), L"&Join");
    command(IDC_JOIN); // the user sees "Join" still, but the join runs: this stops it
    EXPECT_TRUE(app.stopRequested);
    held->release();
    ASSERT_TRUE(pumpUntil([] {
        return !app.joinBusy && WaitForSingleObject(app.workerThread.get(), 0) == WAIT_OBJECT_0;
    }));
    pumpPending();
    EXPECT_TRUE(answerer.seen().empty());
    EXPECT_NE(statusText(), L"Files joined successfully!");
    const std::string out = readWholeFile(dir.file(L"s"));
    EXPECT_TRUE(whole.compare(0, out.size(), out) == 0);
    EXPECT_EQ(itemText(IDC_JOIN), L"&Join");
}

TEST_F(JoinTest, BoxesTheJoinReadAtItsStartCannotBeClickedBeforeTheWindowShowsBusy) {
    // The join goes on with what they said as it started, and so the window must go on
    // saying it: a click is refused and taken back.
    HeldPart* held = nullptr;
    makeHeldSeries(held, 100, 200);
    joinWithoutBusyTimer();
    ASSERT_EQ(itemText(IDC_JOIN), L"&Join");
    for (int id : {IDC_EXIT_DONE, IDC_APPEND, IDC_CRC_CHECK, IDC_MD5_CHECK}) {
        SCOPED_TRACE(id);
        const bool before = checked(id);
        const bool editEnabled = IsWindowEnabled(app.outputPathEdit) != FALSE;
        SendMessageW(GetDlgItem(window, id), BM_CLICK, 0, 0);
        EXPECT_EQ(checked(id), before);
        EXPECT_EQ(IsWindowEnabled(app.outputPathEdit) != FALSE, editEnabled);
        EXPECT_EQ(statusText(), L"Join operation is in progress!");
    }
    held->release();
    ASSERT_TRUE(pumpUntil([] {
        return !app.joinBusy && WaitForSingleObject(app.workerThread.get(), 0) == WAIT_OBJECT_0;
    }));
    pumpPending();
    EXPECT_EQ(statusText(), L"Files joined successfully!");
    EXPECT_TRUE(readWholeFile(dir.file(L"s")) == whole);
}

TEST_F(JoinTest, WhenDoneChoicesChangedDuringTheJoinCount) {
    HeldPart* held = nullptr;
    const auto parts = makeHeldSeries(held, 100, 200);
    setChecked(IDC_DELETE_PARTS, true);
    if (menuChecked(IDM_CLEAR_AFTER_JOIN))
        command(IDM_CLEAR_AFTER_JOIN);
    command(IDC_JOIN);
    pumpPending();
    // Clicked as the user clicks them, while the join runs.
    SendMessageW(GetDlgItem(window, IDC_OPEN_FILE), BM_CLICK, 0, 0);
    SendMessageW(GetDlgItem(window, IDC_DELETE_PARTS), BM_CLICK, 0, 0);
    command(IDM_CLEAR_AFTER_JOIN);
    ASSERT_TRUE(checked(IDC_OPEN_FILE));
    ASSERT_FALSE(checked(IDC_DELETE_PARTS));
    ASSERT_TRUE(options.clearListAfterJoin);
    held->release();
    ASSERT_TRUE(pumpUntil([] {
        return !app.joinBusy && WaitForSingleObject(app.workerThread.get(), 0) == WAIT_OBJECT_0;
    }));
    pumpPending();
    const auto calls = shellCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].file, dir.file(L"s"));
    EXPECT_TRUE(fileExists(parts[0]));
    EXPECT_EQ(listedParts.count, 0u);
    EXPECT_EQ(statusText(), L"Files joined successfully!");
}

TEST_F(JoinTest, TaskbarIsCalledOnTheUiThreadOnly) {
    TaskbarRecorder recorder;
    // The recorder is not the program's to release: it is handed back before it goes.
    ITaskbarList3* const shell = app.taskbarList.release();
    app.taskbarList.reset(&recorder);
    makeParts({400000, 400000});
    joinAndWait();
    app.taskbarList.release();
    app.taskbarList.reset(shell);
    const DWORD ui = GetCurrentThreadId();
    using Call = TaskbarRecorder::Call;
    // Between the first new position and the last, values come as time passes.
    std::vector<Call> calls = recorder.calls();
    ASSERT_GE(calls.size(), 5u);
    for (const Call& call : calls)
        EXPECT_EQ(call.thread, ui);
    calls.erase(calls.begin() + 3, calls.end() - 2);
    EXPECT_EQ(calls, (std::vector<Call>{{true, TBPF_INDETERMINATE, ui},
                                        {false, 0, ui},
                                        {false, 327, ui},
                                        {false, 1000, ui},
                                        {true, TBPF_NOPROGRESS, ui}}));
}

namespace {

// Presses Join, once, as the join shows its success, after what the worker posted before its
// end has been carried out: the press comes while the join still counts as busy.
WNDPROC joinAtSuccessPrevProc = nullptr;
LRESULT CALLBACK joinAtSuccessProc(HWND label, UINT message, WPARAM wParam, LPARAM lParam) {
    const WNDPROC previous = joinAtSuccessPrevProc;
    if (message == WM_SETTEXT && app.joinBusy &&
        lstrcmpW(reinterpret_cast<const wchar_t*>(lParam), L"Files joined successfully!") == 0) {
        SetWindowLongPtrW(label, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        joinAtSuccessPrevProc = nullptr;
        const LRESULT result = CallWindowProcW(previous, label, message, wParam, lParam);
        pumpPending();
        SendMessageW(mainWindow, WM_COMMAND, MAKEWPARAM(IDC_JOIN, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(mainWindow, IDC_JOIN)));
        return result;
    }
    return CallWindowProcW(previous, label, message, wParam, lParam);
}

} // namespace

TEST_F(JoinTest, JoinPressedAsTheJoinEndsLeavesTheTaskbarWithoutProgress) {
    TaskbarRecorder recorder;
    ITaskbarList3* const shell = app.taskbarList.release();
    app.taskbarList.reset(&recorder);
    makeParts({10, 10});
    joinAtSuccessPrevProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
        app.statusLabel, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(joinAtSuccessProc)));
    command(IDC_JOIN);
    EXPECT_TRUE(pumpUntil([] {
        return !app.joinBusy && WaitForSingleObject(app.workerThread.get(), 0) == WAIT_OBJECT_0;
    }));
    pumpPending();
    app.taskbarList.release();
    app.taskbarList.reset(shell);
    EXPECT_FALSE(joinAtSuccessPrevProc); // pressed during the end
    std::vector<TaskbarRecorder::Call> states;
    for (const TaskbarRecorder::Call& call : recorder.calls())
        if (call.state)
            states.push_back(call);
    // Join, Stop (of a join that had ended), and the end.
    ASSERT_EQ(states.size(), 3u);
    EXPECT_EQ(states[1].value, ULONGLONG(TBPF_INDETERMINATE));
    EXPECT_EQ(states.back().value, ULONGLONG(TBPF_NOPROGRESS));
    EXPECT_EQ(statusText(), L"Files joined successfully!");
}

TEST_F(JoinTest, AllocationFailureInTheWorkerEndsTheJoinWithLowMemory) {
    // Every allocation the worker makes fails in turn, until a join makes no more of them.
    for (bool append : {false, true}) {
        SCOPED_TRACE(append);
        removeAll(true);
        whole.clear();
        const auto parts = makeParts({70000, 3000, 5});
        const std::string first = readWholeFile(parts[0]);
        if (append)
            appendMode();
        showHashes(true, true);
        for (long index = 0;; ++index) {
            SCOPED_TRACE(index);
            ASSERT_LT(index, 1000);
            DeleteFileW(dir.file(L"s").c_str());
            failAllocationOfOtherThreads(index);
            joinAndWait();
            if (!stopFailingAllocations())
                break;
            EXPECT_EQ(statusText(), L"Low memory?");
            EXPECT_FALSE(app.joinBusy);
            EXPECT_EQ(itemText(IDC_JOIN), L"&Join");
            // Put back, or kept whole when the failure came after the copy (in the after-join
            // actions); then put back for the next run.
            const std::string now = readWholeFile(parts[0]);
            EXPECT_TRUE(now == first || (append && now == whole));
            if (now != first)
                dir.writeBytes(L"s.001", first);
        }
        EXPECT_EQ(statusText(), L"Files joined successfully!");
        EXPECT_TRUE(readWholeFile(append ? parts[0] : dir.file(L"s")) == whole);
    }
}

TEST_F(JoinTest, VerifiedAgainstTheChecksumFilesBesideTheParts) {
    const auto parts = makeParts({70000, 70000, 100});
    writeChecksumFiles(parts);
    showHashes(true, true);
    setChecked(IDC_DELETE_PARTS, true);
    joinAndWait();
    EXPECT_EQ(readWholeFile(dir.file(L"s")), whole);
    EXPECT_EQ(statusText(), L"Files joined and verified against s.md5, s.sfv.");
    EXPECT_EQ(app.statusColour, colourBlue);
    EXPECT_TRUE(app.stickyStatus);
    ASSERT_EQ(shellCalls().size(), 1u); // the after-join actions ran
    EXPECT_EQ(shellCalls()[0].what, L"recycle");

    // With MD5 alone the .sfv is read all the same, and the CRC-32 it needed is not shown.
    clearShellCalls();
    showHashes(false, true);
    DialogAnswerer answerer({IDYES});
    joinAndWait();
    EXPECT_EQ(statusText(), L"Files joined and verified against s.md5, s.sfv.");
    EXPECT_EQ(windowText(app.crcEdit), L"");
    EXPECT_NE(windowText(app.md5Edit), L"");
}

TEST_F(JoinTest, PartsThatDoNotMatchAreMarkedAndNothingIsDeleted) {
    const auto parts = makeParts({70000, 70000, 100});
    writeChecksumFiles(parts);
    std::string damaged = readWholeFile(parts[1]);
    damaged[1234] ^= 1;
    dir.writeBytes(L"s.002", damaged);
    showHashes(true, true);
    setChecked(IDC_DELETE_PARTS, true);
    options.clearListAfterJoin = true;
    joinAndWait();
    EXPECT_EQ(statusText(), L"1 part(s) do not match s.md5, s.sfv!");
    EXPECT_EQ(app.statusColour, colourRed);
    EXPECT_TRUE(app.stickyStatus);
    EXPECT_EQ(listedStatuses(),
              (std::vector<PartStatus>{StatusOk, StatusChecksumMismatch, StatusOk}));
    EXPECT_EQ(listedParts.first->next->item.category, CategoryError);
    EXPECT_NE(
        partTooltipText(listedParts, 1).find(u"Status:\t error: does not match the checksum file"),
        std::u16string::npos);
    EXPECT_TRUE(shellCalls().empty()); // no deletion, and the list stays
    EXPECT_EQ(itemCount(), 3);
    EXPECT_TRUE(fileExists(dir.file(L"s"))); // the output stays to be looked at
    const std::string md5 = md5Hex(readWholeFile(dir.file(L"s")));
    EXPECT_EQ(windowText(app.md5Edit), std::wstring(md5.begin(), md5.end())); // as computed
}

TEST_F(JoinTest, AJoinedFileThatDoesNotMatch) {
    const auto parts = makeParts({20, 10});
    dir.writeBytes(L"s.md5", "00000000000000000000000000000000  S\r\n");
    showHashes(false, true);
    setChecked(IDC_DELETE_PARTS, true);
    joinAndWait();
    EXPECT_EQ(statusText(), L"The joined file does not match s.md5!");
    EXPECT_EQ(app.statusColour, colourRed);
    EXPECT_EQ(listedStatuses(), (std::vector<PartStatus>{StatusOk, StatusOk}));
    EXPECT_TRUE(shellCalls().empty());
}

TEST_F(JoinTest, NamesCompareWithoutRegardToCase) {
    // Letters beyond ASCII too, by the system's mapping.
    const std::wstring first = dir.write(L"\u00e4rger.001", 10, 1),
                       second = dir.write(L"\u00e4rger.002", 5, 2);
    addFiles({first, second});
    std::string sfv;
    for (int n : {1, 2}) {
        uint32_t crc = crc32Start;
        const std::string data = readWholeFile(n == 1 ? first : second);
        crc32Update(reinterpret_cast<const uint8_t*>(data.data()), data.size(), crc);
        sfv += "\xc3\x84RGER.00" + std::to_string(n) + " " + crc32Text(crc) + "\n";
    }
    dir.writeBytes(L"x.sfv", sfv);
    showHashes(true, false);
    joinAndWait();
    EXPECT_EQ(statusText(), L"Files joined and verified against x.sfv.");
}

TEST_F(JoinTest, AppendModeChecksTheFirstPartAsItWas) {
    const auto parts = makeParts({70000, 70000, 100});
    writeChecksumFiles(parts); // the whole file's line names s, which append mode does not write
    showHashes(true, true);
    setChecked(IDC_APPEND, true);
    command(IDC_APPEND);
    joinAndWait();
    EXPECT_EQ(readWholeFile(parts[0]), whole);
    EXPECT_EQ(statusText(), L"Files joined and verified against s.md5, s.sfv.");
}

TEST_F(JoinTest, AnOwnChecksumFileThatCannotBeReadVerifiesNothing) {
    const auto parts = makeParts({70000, 100});
    writeChecksumFiles(parts);
    dir.writeBytes(L"s.md5", "not a checksum line\n");
    showHashes(true, true);
    setChecked(IDC_DELETE_PARTS, true);
    {
        // Held open by another program that shares it with no one.
        FileHandle locked(CreateFileW(dir.file(L"s.sfv").c_str(), GENERIC_READ, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(locked);
        joinAndWait();
    }
    EXPECT_EQ(statusText(), L"Not verified: s.sfv could not be read!");
    EXPECT_EQ(app.statusColour, colourRed);
    EXPECT_TRUE(app.stickyStatus);
    EXPECT_TRUE(shellCalls().empty());
    EXPECT_EQ(readWholeFile(dir.file(L"s")), whole);
    DialogAnswerer answerer({IDYES});
    joinAndWait();
    EXPECT_EQ(statusText(), L"Files joined and verified against s.sfv.");
}

TEST_F(JoinTest, AMarkOfAPartThatDidNotMatchGoesWithTheNextJoin) {
    const auto parts = makeParts({70000, 70000, 100});
    writeChecksumFiles(parts);
    const std::string second = readWholeFile(parts[1]);
    std::string damaged = second;
    damaged[99] ^= 1;
    dir.writeBytes(L"s.002", damaged);
    showHashes(true, false);
    joinAndWait();
    ASSERT_EQ(listedStatuses(),
              (std::vector<PartStatus>{StatusOk, StatusChecksumMismatch, StatusOk}));
    dir.writeBytes(L"s.002", second);
    DialogAnswerer answerer({IDYES});
    joinAndWait();
    EXPECT_EQ(statusText(), L"Files joined and verified against s.md5, s.sfv.");
    EXPECT_EQ(listedStatuses(), (std::vector<PartStatus>{StatusOk, StatusOk, StatusOk}));
}

// The rows a join put in for parts its recovery set names and the folder lacks stay listed
// after it; the user may then remove the parts that are there. A missing part's row is no part
// to join: with too few others the join is refused as for a list that holds no more.
TEST_F(JoinTest, RowsOfMissingPartsCountForNoPartToJoin) {
    const std::string before = "the output of the earlier join";
    const std::wstring output = dir.writeBytes(L"s", before);
    for (size_t present : {size_t(0), size_t(1)}) {
        SCOPED_TRACE(present);
        removeAll(true);
        addFiles({dir.write(L"s.001", 100, 7), dir.write(L"s.004", 100, 8)});
        insertMissingPart(1, u16(dir.file(L"s.002")), 100);
        insertMissingPart(2, u16(dir.file(L"s.003")), 100);
        std::vector<int> removed{0, 3};
        removed.resize(2 - present);
        select(removed);
        command(IDC_REMOVE);
        ASSERT_EQ(itemCount(), int(2 + present));
        DialogAnswerer answerer({IDYES});
        joinAndWait();
        EXPECT_EQ(statusText(), present ? L"You have only one file in the list!"
                                        : L"File list is empty, no files to join!");
        EXPECT_TRUE(answerer.seen().empty());
        EXPECT_EQ(readWholeFile(output), before);
    }
}

// An append join extends the first part: where the first row is a missing part's, the part
// after it would be taken for the first and extended, the rest appended to it.
TEST_F(JoinTest, AnAppendJoinWhoseFirstRowIsAMissingPartIsRefused) {
    const std::wstring second = dir.write(L"s.002", 100, 7);
    const std::wstring third = dir.write(L"s.003", 100, 8);
    addFiles({second, third});
    insertMissingPart(0, u16(dir.file(L"s.001")), 100);
    appendMode();
    setChecked(IDC_DELETE_PARTS, true);
    joinAndWait();
    EXPECT_EQ(statusText(), L"File cannot be opened!");
    EXPECT_EQ(readWholeFile(second).size(), 100u);
    EXPECT_TRUE(fileExists(third));
    EXPECT_EQ(listedStatuses(), (std::vector<PartStatus>{StatusMissing, StatusOk, StatusOk}));
}

TEST_F(JoinTest, AStopAskedForDuringTheOverwriteQuestionLeavesTheOldOutput) {
    // A second Join, or a close answered Yes, while the question is open; then Yes to it.
    for (bool close : {false, true}) {
        SCOPED_TRACE(close ? "close" : "second Join");
        if (close)
            recreateWindow();
        removeAll(true);
        makeParts({1000, 2000});
        dir.writeBytes(L"s", "a good earlier join");
        // The worker's question, then the close's, which is answered Yes.
        std::atomic<HWND> question = nullptr;
        UniqueHandle<KernelTraits> asked(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        ASSERT_TRUE(asked);
        DialogWatch watch([&](HWND dialog) {
            if (question) {
                pressButton(dialog, IDYES);
                return;
            }
            question = dialog;
            SetEvent(asked.get());
        });
        command(IDC_JOIN);
        ASSERT_TRUE(pumpUntilSignalled(asked.get()));
        EXPECT_EQ(windowText(GetDlgItem(question, 0xFFFF)),
                  L"Output file already exists. Do you wish to overwrite file?");
        if (close) {
            // The window waits for the join in the close's own loop, where the worker's
            // question is answered once the stop has been asked for.
            WhenReady answer([] { return app.stopRequested.load(); },
                             [&] { pressButton(question, IDYES); });
            PostMessageW(window, WM_CLOSE, 0, 0);
            EXPECT_TRUE(pumpUntil([&] { return !IsWindow(window); }));
            EXPECT_TRUE(answer.done());
            window = nullptr;
        } else {
            command(IDC_JOIN);
            EXPECT_TRUE(app.stopRequested);
            pressButton(question, IDYES);
            ASSERT_TRUE(pumpUntil([] { return !app.joinBusy; }));
            pumpPending();
            EXPECT_EQ(statusText(), L"Ready");
        }
        EXPECT_EQ(readWholeFile(dir.file(L"s")), "a good earlier join");
    }
}

TEST_F(JoinTest, APartThatChangedSizeIsFoundBeforeTheOutputIsTouched) {
    struct Row {
        const char* name;
        std::function<void(JoinTest&)> spoil;
        const wchar_t* message;
        PartStatus mark;
    } rows[] = {
        {"grown", [](JoinTest& t) { t.dir.write(L"s.002", 2001, 8); },
         L"File size changed since it was listed!", StatusSizeChanged},
        {"gone", [](JoinTest& t) { DeleteFileW(t.dir.file(L"s.002").c_str()); },
         L"File cannot be opened!", StatusCannotRead},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        removeAll(true);
        makeParts({1000, 2000});
        dir.writeBytes(L"s", "a good earlier join");
        r.spoil(*this);
        DialogAnswerer answerer({IDYES});
        joinAndWait();
        EXPECT_TRUE(answerer.seen().empty()); // not even asked
        EXPECT_EQ(statusText(), r.message);
        EXPECT_EQ(listedStatuses(), (std::vector<PartStatus>{StatusOk, r.mark}));
        EXPECT_EQ(readWholeFile(dir.file(L"s")), "a good earlier join");
    }
}

TEST_F(JoinTest, AHiddenOrSystemOutputIsReplacedAndKeepsItsAttributes) {
    makeParts({1000, 2000});
    for (DWORD attributes : {DWORD(FILE_ATTRIBUTE_HIDDEN), DWORD(FILE_ATTRIBUTE_SYSTEM)}) {
        SCOPED_TRACE(attributes);
        const std::wstring out = dir.writeBytes(L"s", "old");
        ASSERT_TRUE(SetFileAttributesW(out.c_str(), attributes));
        DialogAnswerer answerer({IDYES});
        joinAndWait();
        EXPECT_EQ(statusText(), L"Files joined successfully!");
        EXPECT_TRUE(readWholeFile(out) == whole);
        EXPECT_TRUE(GetFileAttributesW(out.c_str()) & attributes);
        SetFileAttributesW(out.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

TEST_F(JoinTest, AnAppendJoinKeepsARecordOfTheFirstPartOnlyWhileItRuns) {
    HeldPart* held = nullptr;
    const auto parts = makeHeldSeries(held, 1000, 300000);
    const std::wstring record = parts[0] + L".kelvane-append";
    const std::string first = readWholeFile(parts[0]);
    appendMode();
    std::string recorded;
    alsoAtFirst = [&] { recorded = readWholeFile(record); };
    releaseAtFirst = held;
    joinAndWait();
    // The record it wrote names the first part as it was and all the join was to append.
    std::string expected = appendRecordFor(first, 1000 + 300000);
    ASSERT_EQ(recorded.size(), expected.size());
    recorded.replace(24, 24, expected, 24, 24); // the file's id, which the file system gives
    EXPECT_TRUE(recorded == expected);
    EXPECT_EQ(statusText(), L"Files joined successfully!");
    EXPECT_FALSE(fileExists(record)); // gone with the join
    EXPECT_TRUE(readWholeFile(parts[0]) == whole);
}

TEST_F(JoinTest, AnAppendJoinThatDidNotEndIsUndoneWhenItsFirstPartIsListed) {
    // As a join killed after it had appended 500 bytes of 2000 leaves it.
    const std::string first = patternBytes(1000, 7);
    const std::wstring path = dir.writeBytes(L"s.001", first + patternBytes(500, 3));
    dir.write(L"s.002", 2000, 8);
    whole = first + readWholeFile(dir.file(L"s.002"));
    const std::wstring record = path + L".kelvane-append";
    dir.writeBytes(L"s.001.kelvane-append", appendRecordFor(first, 3000));
    // Started on the series, as after a restart.
    recreateWindow([] {}, std::wstring(plainCommandLine) + L" \"" + path + L"\"");
    EXPECT_EQ(itemCount(), 2);
    EXPECT_EQ(statusText(), L"s.001 was put back as it was before an interrupted join.");
    EXPECT_EQ(app.statusColour, colourBlue);
    EXPECT_EQ(listedParts.first->item.size, 1000u);
    EXPECT_TRUE(readWholeFile(path) == first);
    EXPECT_FALSE(fileExists(record));
    appendMode();
    joinAndWait();
    EXPECT_EQ(statusText(), L"Files joined successfully!");
    EXPECT_TRUE(readWholeFile(path) == whole);
}

TEST_F(JoinTest, ARecordThatDoesNotProveItselfCutsNothing) {
    const std::string first = patternBytes(1000, 7);
    const std::string extended = first + patternBytes(500, 3);
    std::string overwritten = extended; // a new file written over it in place
    overwritten[10] ^= 1;
    const uint8_t firstVersion[40] = {'K', 'V', 'A', 'R', 1}; // no digests, size 0
    const std::string noDigests(reinterpret_cast<const char*>(firstVersion), 40);
    struct Row {
        const char* name;
        std::string file, record;
    } rows[] = {
        {"a record of the first version", extended, noDigests},
        {"not a record at all", extended, "KVAR"},
        {"the file overwritten in place", overwritten, appendRecordFor(first, 3000)},
        {"every byte appended", first + patternBytes(2000, 3), appendRecordFor(first, 3000)},
        {"more than the join was to write", first + patternBytes(2001, 3),
         appendRecordFor(first, 3000)},
        {"shorter than before the join", first.substr(0, 999), appendRecordFor(first, 3000)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        removeAll(true);
        const std::wstring path = dir.writeBytes(L"s.001", row.file);
        const std::wstring second = dir.writeBytes(L"s.002", extended);
        dir.writeBytes(L"s.001.kelvane-append", row.record);
        // One beside a part that is not the first is not even looked at.
        dir.writeBytes(L"s.002.kelvane-append", appendRecordFor(extended.substr(0, 1000), 3000));
        addFiles({path, second});
        reportAdded(2, false);
        EXPECT_EQ(statusText(), L"s.001.kelvane-append does not fit its file, which was left as "
                                L"it is: remove it to append to that file!");
        EXPECT_EQ(app.statusColour, colourRed);
        EXPECT_EQ(listedParts.first->item.size, row.file.size());
        // An append join onto it is refused before anything is written.
        appendMode();
        joinAndWait();
        EXPECT_EQ(statusText(), L"s.001.kelvane-append does not fit its file, which was left as "
                                L"it is: remove it to append to that file!");
        EXPECT_TRUE(app.stickyStatus);
        EXPECT_TRUE(readWholeFile(path) == row.file);
        EXPECT_TRUE(readWholeFile(second) == extended);
        EXPECT_TRUE(fileExists(path + L".kelvane-append"));
        setChecked(IDC_APPEND, false);
        command(IDC_APPEND);
    }
}

TEST_F(JoinTest, AFirstPartInUseIsListedSoAndNotAppendedTo) {
    // Another window appending to it: it holds the file open, and the record proves itself.
    const std::string first = patternBytes(1000, 7);
    const std::string extended = first + patternBytes(200, 3);
    const std::wstring path = dir.writeBytes(L"s.001", extended);
    const std::wstring second = dir.write(L"s.002", 500, 8);
    dir.writeBytes(L"s.001.kelvane-append", appendRecordFor(first, 1500));
    FileHandle other(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                 nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(other);
    addFiles({path, second});
    EXPECT_NE(statusText(), L"s.001 could not be put back as it was before the join!");
    EXPECT_EQ(listedStatuses(), (std::vector<PartStatus>{StatusInUse, StatusOk}));
    EXPECT_EQ(listedParts.first->item.size, 1200u); // measured all the same
    appendMode();
    const std::wstring stale =
        L"s.001 was in use when it was listed: add it again to append to it!";
    joinAndWait();
    EXPECT_EQ(statusText(), stale);
    EXPECT_EQ(readWholeFile(path).size(), 1200u);
    // The other window keeps its join: what this one listed still tells nothing.
    other.reset();
    dir.writeBytes(L"s.001", first + readWholeFile(second));
    DeleteFileW((path + L".kelvane-append").c_str());
    joinAndWait();
    EXPECT_EQ(statusText(), stale);
    EXPECT_EQ(readWholeFile(path).size(), 1500u);
    // Listed again, and another window starts appending to it after the listing.
    removeAll(true);
    addFiles({path, second});
    EXPECT_EQ(listedStatuses(), (std::vector<PartStatus>{StatusOk, StatusOk}));
    other.reset(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(other);
    joinAndWait();
    EXPECT_EQ(statusText(), L"File cannot be opened!");
    EXPECT_EQ(listedStatuses(), (std::vector<PartStatus>{StatusInUse, StatusOk}));
    EXPECT_EQ(readWholeFile(path).size(), 1500u);
}

TEST_F(JoinTest, AnUndoAtJoinTimeIsFollowedByTheHashesOfTheWholeFirstPart) {
    const auto parts = makeParts({70000, 3000});
    const std::string first = readWholeFile(parts[0]);
    // Killed after the listing: the record and a part of the second part appended.
    dir.writeBytes(L"s.001.kelvane-append", appendRecordFor(first, 73000));
    dir.writeBytes(L"s.001", first + patternBytes(1000, 3));
    appendMode();
    showHashes(true, true);
    joinAndWait();
    EXPECT_EQ(statusText(), L"Files joined successfully!");
    EXPECT_TRUE(readWholeFile(parts[0]) == whole);
    const std::string md5 = md5Hex(whole);
    EXPECT_EQ(windowText(app.md5Edit), std::wstring(md5.begin(), md5.end()));
    EXPECT_EQ(listedStatuses(), (std::vector<PartStatus>{StatusOk, StatusOk}));
}

TEST_F(JoinTest, ARecordThatOutlivesAKeptJoinStopsTheAfterJoinActions) {
    HeldPart* held = nullptr;
    const auto parts = makeHeldSeries(held, 1000, 3000);
    const std::wstring record = parts[0] + L".kelvane-append";
    appendMode();
    setChecked(IDC_DELETE_PARTS, true);
    FileHandle scanner; // holds the new record as a virus scanner might
    alsoAtFirst = [&] {
        scanner.reset(
            CreateFileW(record.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    };
    releaseAtFirst = held;
    joinAndWait();
    ASSERT_TRUE(scanner);
    EXPECT_EQ(statusText(), L"Files joined, but s.001.kelvane-append could not be removed!");
    EXPECT_EQ(app.statusColour, colourRed);
    EXPECT_TRUE(shellCalls().empty()); // no part deleted
    EXPECT_TRUE(readWholeFile(parts[0]) == whole);
    scanner.reset();
    // It can never cut the joined file: that holds every byte it says the join was to write.
    removeAll(true);
    addFiles({parts[0]});
    reportAdded(1, false);
    EXPECT_TRUE(readWholeFile(parts[0]) == whole);
    EXPECT_EQ(statusText(), L"s.001.kelvane-append does not fit its file, which was left as it "
                            L"is: remove it to append to that file!");
}

// Names in checksum files are compared as the system composes and upper-cases them, so a name
// written with its accent apart (as macOS writes it) is the same name.
TEST(ChecksumFileNames, ComposedAndUpperCasedByTheSystem) {
    EXPECT_EQ(foldFileName(u"cafe\u0301.bin.001"), u"CAF\u00c9.BIN.001");
    EXPECT_EQ(foldFileName(u"Caf\u00e9.bin.001"), u"CAF\u00c9.BIN.001");
    EXPECT_EQ(foldFileName(u"A\u030a\u0301"), u"\u01fa");
    EXPECT_EQ(foldFileName(u""), u"");
}
