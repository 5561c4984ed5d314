/*
 * Lets the tests drive the real main window on their own thread, with message pumping, throwaway
 * folders, Unix helpers run through Wine, and automatic answers to dialogs. A test sends or posts
 * messages and then pumps, because the window's messages are handled only while this thread pumps
 * them. Dialogs are met by a WH_CBT hook that threads put on themselves at their start; it hands a
 * dialog to the one watch that is on, and the answer is posted for the dialog's own loop. A held
 * part is a named pipe whose writer stays open until it is released, by hand or by a condition
 * checked on window messages. The fixture resets the program's global state before it makes the
 * window, because that state outlives a test.
 */
#include "win_test_support.h"

#include "../core/hash_reference.h"
#include "app/win/languages.h"
#include "app/win/main_window.h"
#include "app/win/settings_store.h"
#include "base/win/wide.h"
#include "i18n/catalogue.h"
#include "intake/win/intake.h"
#include "join/append_record.h"
#include "parts/win/list_view.h"
#include "res/resource.h"

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <fstream>

// Pumps first and tests afterwards, so the condition is tried at least once even with ms at 0.
bool pumpUntil(const std::function<bool()>& done, int ms) {
    const ULONGLONG deadline = GetTickCount64() + ms;
    for (;;) {
        pumpPending();
        if (done())
            return true;
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline)
            return false;
        // Input ends the wait early, but the condition may also change without a message, through
        // a file or another thread, so a wait lasts at most 20 ms: with 500 ms left it waits 20,
        // with 7 left it waits 7.
        MsgWaitForMultipleObjects(0, nullptr, FALSE,
                                  static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, 20)),
                                  QS_ALLINPUT);
    }
}

void pumpPending() {
    MSG msg;
    // WM_QUIT is taken off the queue and dropped, so that one window's quit does not end a later
    // message loop on this thread.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        if (msg.message != WM_QUIT)
            dispatchLoopMessage(msg);
}

// Waits on the object and on input together, so a thread that sends messages to this one can go on
// and finish while it is waited for.
bool pumpUntilSignalled(HANDLE object, int ms) {
    const ULONGLONG deadline = GetTickCount64() + ms;
    for (;;) {
        pumpPending();
        const ULONGLONG now = GetTickCount64();
        // Past the deadline the timeout is 0, not a wrapped unsigned difference, and the object
        // still gets a last look. With one handle, WAIT_OBJECT_0 + 1 means new input, which the
        // next round pumps.
        const DWORD result = MsgWaitForMultipleObjects(
            1, &object, FALSE, now < deadline ? DWORD(deadline - now) : 0, QS_ALLINPUT);
        if (result == WAIT_OBJECT_0)
            return true;
        if (result != WAIT_OBJECT_0 + 1)
            return false; // the deadline, or a handle that cannot be waited on
    }
}

std::wstring windowText(HWND window) {
    wchar_t text[4096];
    // Text beyond 4095 characters is cut, since the terminator takes the last place.
    GetWindowTextW(window, text, 4096);
    return text;
}

std::wstring itemText(int id) {
    return windowText(GetDlgItem(mainWindow, id));
}
std::u16string u16(const std::wstring& s) {
    return utf16(s);
}
std::wstring w(const std::u16string& s) {
    return wide(s);
}

// The same size and seed give the same bytes, so a test can work out the expected content again
// instead of keeping it. A shorter result is the beginning of a longer one with the same seed.
std::string patternBytes(size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        // The top byte is taken because the low bits of such a generator repeat after short
        // periods. With seed 0, x starts at 1 and becomes 1103527590, whose top byte is 65, so the
        // first byte is 'A'.
        bytes[i] = char(x >> 24);
    }
    return bytes;
}

TempDir::TempDir() {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    static int counter = 0;
    // GetTempPathW ends its path with a backslash, so the name follows directly. The process id
    // keeps test programs running side by side apart, the counter the folders of one program: the
    // second folder of process 812 is kelvane-test-812-2.
    root = std::wstring(base) + L"kelvane-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(++counter);
    CreateDirectoryW(root.c_str(), nullptr);
}

namespace {
// Empties the folder before removing it, as RemoveDirectoryW takes only an empty one. Failures are
// passed over, so a file still held open, or a link, leaves its folder behind.
void removeTree(const std::wstring& path) {
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..")
                continue;
            std::wstring full = path + L"\\" + name;
            // Tested before the directory attribute: a link to a folder carries both, and going
            // into it would delete the files of its target.
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
                continue; // a link left behind: what it names is not ours
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                removeTree(full);
            else {
                // A read-only file cannot be deleted until that attribute is cleared.
                SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(full.c_str());
            }
        } while (FindNextFileW(find, &entry));
        FindClose(find);
    }
    RemoveDirectoryW(path.c_str());
}
} // namespace

TempDir::~TempDir() {
    removeTree(root);
}

// Replaces a file of the same name and closes it before returning, so the program can open it at
// once. The length goes into one DWORD, so the content must stay under 4 GiB; sparse() makes
// larger files.
std::wstring TempDir::writeBytes(const std::wstring& name, const std::string& bytes) const {
    const std::wstring path = file(name);
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    if (!bytes.empty())
        WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(h);
    return path;
}

std::wstring TempDir::write(const std::wstring& name, size_t size, unsigned seed) const {
    return writeBytes(name, patternBytes(size, seed));
}

std::wstring TempDir::sparse(const std::wstring& name, int64_t size) const {
    const std::wstring path = file(name);
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD ignored;
    // Marked sparse before the length is set, so that where the file system supports it the
    // gigabytes take no disk space. The content reads as zeros.
    DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
    LARGE_INTEGER end;
    end.QuadPart = size;
    SetFilePointerEx(h, end, nullptr, FILE_BEGIN);
    SetEndOfFile(h);
    CloseHandle(h);
    return path;
}

std::wstring TempDir::mkdir(const std::wstring& name) const {
    const std::wstring path = file(name);
    CreateDirectoryW(path.c_str(), nullptr);
    return path;
}

// A file that cannot be opened and an empty file both give an empty string; use fileExists to tell
// them apart.
std::string readWholeFile(const std::wstring& path) {
    // Sharing for writing lets a file be read while a writer still has it open.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return {};
    std::string out;
    char buffer[65536];
    DWORD got = 0;
    // A read that succeeds with 0 bytes marks the end of the file.
    while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got)
        out.append(buffer, got);
    CloseHandle(h);
    return out;
}

// True for folders too, since only the attributes are asked for.
bool fileExists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring systemExplorer() {
    wchar_t folder[MAX_PATH];
    const UINT n = GetWindowsDirectoryW(folder, MAX_PATH);
    return std::wstring(folder, n) + L"\\explorer.exe";
}

std::wstring currentDirectory() {
    std::wstring path(GetCurrentDirectoryW(0, nullptr), L'\0');
    path.resize(GetCurrentDirectoryW(DWORD(path.size()), path.data()));
    // Without its trailing backslash, as TempDir gives folders.
    if (path.size() > 3 && path.back() == L'\\')
        path.pop_back();
    return path;
}

// The function looked up is exported by Wine's kernel32 only, so on Windows itself the result is
// empty, which callers take to mean that no Unix side exists.
std::string unixPath(const std::wstring& path) {
    using Get = char*(CDECL*)(const wchar_t*);
    auto get = reinterpret_cast<Get>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
    char* unix = get ? get(path.c_str()) : nullptr;
    if (!unix)
        return {};
    std::string out = unix;
    // Wine allocates the name on the process heap and leaves freeing it to the caller.
    HeapFree(GetProcessHeap(), 0, unix);
    return out;
}

namespace {
// An argument of a command line as Windows (and Wine, for a Unix program's argv) splits one.
std::string quoted(const std::string& argument) {
    // Backslashes are held back until the next character shows whether they stand before a quote,
    // the only place where they need doubling.
    std::string out = "\"";
    size_t slashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++slashes;
            continue;
        }
        // Before a quote, the waiting backslashes are doubled and one more escapes the quote;
        // before other characters they go out as they are. So a\b stays a\b, while a\" becomes
        // a\\\".
        out.append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
        slashes = 0;
        out += c;
    }
    out.append(slashes * 2, '\\');
    return out + "\"";
}

std::wstring dosPath(const std::string& unix) {
    using Get = wchar_t*(CDECL*)(const char*);
    auto get = reinterpret_cast<Get>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_dos_file_name")));
    wchar_t* dos = get ? get(unix.c_str()) : nullptr;
    if (!dos)
        return {};
    std::wstring out = dos;
    HeapFree(GetProcessHeap(), 0, dos);
    return out;
}
} // namespace

// Runs a Unix program under Wine and waits for its end. The exit code is not seen: the end is
// announced even when the program fails, so the result rests on done(), which is called only after
// that announcement. Gives false where there is no Wine.
bool runUnix(const std::string& program, const std::vector<std::string>& args,
             const std::function<bool()>& done) {
    const std::wstring shell = dosPath("/bin/sh");
    // The folder the shell announces the program's end in, watched before it starts.
    static const TempDir announcements;
    static int runs = 0;
    // A new name for each run, so a late announcement from a run that timed out is not taken for
    // this one's.
    const std::wstring ended = announcements.file(L"ended-" + std::to_wstring(++runs));
    const std::string endedUnix = unixPath(ended);
    if (shell.empty() || endedUnix.empty())
        return false;
    // Opened before the process starts, so an announcement made between a look at the file and the
    // wait still signals the handle.
    HANDLE change = FindFirstChangeNotificationW(announcements.path().c_str(), FALSE,
                                                 FILE_NOTIFY_CHANGE_FILE_NAME);
    if (change == INVALID_HANDLE_VALUE)
        return false;
    // sh -c SCRIPT PROGRAM ENDED ARGS...: the script runs the program, then writes ENDED.
    std::vector<std::string> words{"/bin/sh", "-c", "e=$1; shift; \"$0\" \"$@\"; : >\"$e\"",
                                   program, endedUnix};
    // The shell takes the word after the script as $0 and the next as $1; the shift then drops the
    // announcement's path, so /bin/ln sees only -s, the target and the link.
    words.insert(words.end(), args.begin(), args.end());
    std::string line;
    for (const std::string& word : words) {
        if (!line.empty())
            line += ' ';
        line.append(quoted(word));
    }
    std::wstring wideLine(line.size() + 1, L'\0');
    // The returned count includes the terminator, hence the 1 taken off. The buffer is large
    // enough, as UTF-8 text has no more UTF-16 units than bytes.
    wideLine.resize(
        MultiByteToWideChar(CP_UTF8, 0, line.c_str(), -1, wideLine.data(), int(wideLine.size())) -
        1);
    STARTUPINFOW startup{sizeof startup};
    PROCESS_INFORMATION process{};
    // The handles it returns for a Unix program are not the program's (the 32-bit Wine leaves
    // whatever was on its stack), so they are not closed: closing them closed the test's own.
    bool ok = CreateProcessW(shell.c_str(), wideLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, &startup, &process);
    // The deadline only keeps a failing test from hanging: two process starts under Wine, which
    // a busy machine makes slow.
    const ULONGLONG deadline = GetTickCount64() + 120000;
    // A notification says only that some name in the folder changed, so the file itself is looked
    // for again after each one, and the handle is armed anew before the next wait.
    while (ok && !fileExists(ended)) {
        const ULONGLONG now = GetTickCount64();
        // The comparison comes first because the difference is unsigned and would wrap to a huge
        // wait past the deadline.
        ok = now < deadline &&
             WaitForSingleObject(change, DWORD(deadline - now)) == WAIT_OBJECT_0 &&
             FindNextChangeNotification(change);
    }
    FindCloseChangeNotification(change);
    DeleteFileW(ended.c_str());
    return ok && done();
}

DirectoryLink::DirectoryLink(const std::wstring& path, const std::string& target) : link(path) {
    const std::string unix = unixPath(link);
    ok =
        !unix.empty() && runUnix("/bin/ln", {"-s", target, unix}, [&] { return fileExists(link); });
}

// Without -r, rm takes away the link itself and leaves its target alone. A link that was not made
// is not removed.
DirectoryLink::~DirectoryLink() {
    if (ok)
        runUnix("/bin/rm", {unixPath(link)}, [&] { return !fileExists(link); });
}

// The writer is opened once mkfifo has ended. While it stays open a reader of the pipe gets
// neither data nor an end, which holds the reading in place.
HeldPart::HeldPart(const std::wstring& path) : path(path), unix(unixPath(path)) {
    if (!unix.empty())
        runUnix("/usr/bin/mkfifo", {unix}, [this] { return openWriter(); });
}

HeldPart::~HeldPart() {
    // The condition goes first, so that it cannot call release() on an object being destroyed.
    // Closing the writer then gives a reader still waiting its end of file.
    releaser.reset();
    release();
    // Removed from Linux: Wine neither deletes a pipe nor can open one without a writer.
    auto gone = [&] {
        // Looked up in the folder's listing, which does not need the pipe itself to be opened.
        WIN32_FIND_DATAW found;
        HANDLE find = FindFirstFileW(path.c_str(), &found);
        if (find == INVALID_HANDLE_VALUE)
            return true;
        FindClose(find);
        return false;
    };
    if (!unix.empty())
        runUnix("/bin/rm", {"-f", unix}, gone);
}

bool HeldPart::openWriter() {
    // For writing and reading at once, which never waits for the other side.
    writer = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
    return made();
}

// May be called more than once and from different threads: the lock and the reset handle turn a
// second call into nothing.
void HeldPart::release() {
    std::lock_guard<std::mutex> hold(lock);
    if (writer != INVALID_HANDLE_VALUE)
        CloseHandle(writer);
    writer = INVALID_HANDLE_VALUE;
}

// The condition is tried on the calling thread, which must go on handling messages for the release
// to happen. A second call replaces the first condition.
void HeldPart::releaseWhen(std::function<bool()> ready) {
    releaser = std::make_unique<WhenReady>(std::move(ready), [this] { release(); });
}

namespace {
struct Search {
    HWND found = nullptr;
    HWND other = nullptr;
};
BOOL CALLBACK findDialog(HWND window, LPARAM param) {
    Search& search = *reinterpret_cast<Search*>(param);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t cls[16];
    GetClassNameW(window, cls, 16);
    // EnumWindows goes through the top-level windows of other programs too, hence the process
    // test. #32770 is the system's class for dialogs and message boxes; a longer class name is cut
    // to 15 characters and still cannot match.
    if (process == GetCurrentProcessId() && window != mainWindow && window != search.other &&
        IsWindowVisible(window) && lstrcmpW(cls, L"#32770") == 0) {
        search.found = window;
        return FALSE;
    }
    return TRUE;
}
} // namespace

// Pass a dialog already known as other to find a second one beside it. Gives null when none is
// visible.
HWND visibleDialog(HWND other) {
    Search search;
    search.other = other;
    EnumWindows(findDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Posted, not sent, so the caller does not wait inside the button's handler, which may end the
// dialog or open another.
void pressButton(HWND dialog, int id) {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

namespace {

// A dialog or message box of this program that is not the main window.
bool isProgramDialog(HWND window) {
    wchar_t cls[16];
    // No process test is needed here: the callers are hooks of single threads, which see only
    // windows of their own thread. Child dialogs, such as pages inside another dialog, do not
    // count.
    return window != mainWindow && !(GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) &&
           GetClassNameW(window, cls, 16) && lstrcmpW(cls, L"#32770") == 0;
}

// Marks a dialog the watch has met, so that it is met once however often it is activated.
const wchar_t metProperty[] = L"Kelvane test: dialog met";

// Held while the watcher runs, so a watch cannot be destroyed halfway through a call from another
// thread. The watcher must therefore not open a dialog or begin or end a watch itself, which would
// take this lock again.
std::mutex watchLock;
const std::function<void(HWND)>* watcher = nullptr; // under watchLock
// Read without the lock, so hooks pass quickly while no watch is on; the watcher is tested again
// under the lock.
std::atomic<bool> watching{false};
// The first thread that started without its hook since the watch began: its id and the error,
// as one value.
std::atomic<uint64_t> unhooked{0};
std::atomic<bool> firstThreadHooked{false};

LRESULT CALLBACK watchActivations(int code, WPARAM wParam, LPARAM lParam) {
    HWND window = reinterpret_cast<HWND>(wParam);
    // The mark is set before the watcher is called, and only its success leads to the call, so
    // another activation of the same dialog does not reach the watcher.
    if (code == HCBT_ACTIVATE && watching.load() && isProgramDialog(window) &&
        !GetPropW(window, metProperty) && SetPropW(window, metProperty, HANDLE(1))) {
        std::lock_guard<std::mutex> hold(watchLock);
        if (watcher)
            (*watcher)(window);
    } else if (code == HCBT_DESTROYWND && GetPropW(window, metProperty)) {
        // Window properties are to be removed before their window is gone.
        RemovePropW(window, metProperty);
    }
    // Other hooks of this thread, such as WhenReady's, must get the event too, and a nonzero
    // answer of our own would forbid the activation.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Every thread hooks itself before its first instruction (the process's first before the
// program's own initialisation); the hook goes with the thread. Nothing here allocates: a test
// may be failing the allocations of other threads.
void NTAPI hookEachThread(PVOID, DWORD reason, PVOID) {
    if (reason != DLL_PROCESS_ATTACH && reason != DLL_THREAD_ATTACH)
        return;
    if (SetWindowsHookExW(WH_CBT, watchActivations, nullptr, GetCurrentThreadId())) {
        if (reason == DLL_PROCESS_ATTACH)
            firstThreadHooked = true;
        return;
    }
    uint64_t none = 0;
    // Only the first failure is kept, as the exchange succeeds only from 0. The thread id fills
    // the high half and the error the low: thread 0x1A4 with error 8 gives 0x1A400000008. Thread
    // ids are not 0, so a failure cannot look like none.
    unhooked.compare_exchange_strong(none, uint64_t(GetCurrentThreadId()) << 32 | GetLastError());
}
// The linker sorts .CRT$XL sections by name into the table of TLS callbacks, which the loader
// calls at process and thread starts. The used attribute keeps this otherwise unreferenced entry.
[[gnu::section(".CRT$XLX"), gnu::used]] const PIMAGE_TLS_CALLBACK hookEachThreadCallback =
    hookEachThread;

} // namespace

DialogWatch::DialogWatch(std::function<void(HWND)> m) : met(std::move(m)) {
    EXPECT_TRUE(firstThreadHooked) << "the tests' thread has no WH_CBT hook to meet dialogs with";
    unhooked = 0;
    std::lock_guard<std::mutex> hold(watchLock);
    EXPECT_EQ(watcher, nullptr) << "a dialog watch is already on";
    // Points into this object, which must stay where it is until its destructor clears the
    // pointer.
    watcher = &met;
    watching = true;
}

DialogWatch::~DialogWatch() {
    {
        // Waits for a watcher call still running on another thread; after this block no new one
        // can begin.
        std::lock_guard<std::mutex> hold(watchLock);
        watcher = nullptr;
        watching = false;
    }
    if (const uint64_t failed = unhooked.exchange(0))
        ADD_FAILURE() << "thread " << (failed >> 32)
                      << " started without the WH_CBT hook that meets its dialogs (error "
                      << uint32_t(failed) << ")";
}

DialogAnswerer::DialogAnswerer(std::vector<int> a)
    : answers(std::move(a)), watch([this](HWND dialog) { answer(dialog); }) {}

// Gives a copy made under the lock, since a dialog on another thread may add a record meanwhile.
std::vector<DialogAnswerer::Seen> DialogAnswerer::seen() {
    std::lock_guard<std::mutex> hold(lock);
    return records;
}

// Answers are used up in the order the dialogs appear, one each, and later dialogs get IDCANCEL:
// with {IDYES} the first is told yes and the second cancelled. Each one is recorded, whether or
// not an answer was left for it.
void DialogAnswerer::answer(HWND dialog) {
    // 0xFFFF is the id of the control that holds a message box's text.
    Seen s{windowText(dialog), windowText(GetDlgItem(dialog, 0xFFFF))};
    int id = IDCANCEL;
    {
        std::lock_guard<std::mutex> hold(lock);
        records.push_back(s);
        if (next < answers.size())
            id = answers[next++];
    }
    // Carried out once the dialog's own loop runs.
    pressButton(dialog, id);
}

namespace {
const UINT chanceMessage = WM_APP + 0x3A7;
const wchar_t chanceClass[] = L"Kelvane test: chance";
// The objects waiting for a chance, each on the thread that made it.
std::mutex chancesLock;
// The hook procedure is static and gets no object, so it finds the windows to notify here, by
// thread.
std::vector<std::pair<DWORD, HWND>> chanceWindows;
} // namespace

WhenReady::WhenReady(std::function<bool()> r, std::function<void()> a)
    : ready(std::move(r)), action(std::move(a)) {
    static const ATOM registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = chanceProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = chanceClass;
        return RegisterClassW(&wc);
    }();
    EXPECT_NE(registered, 0);
    // A message-only window ties the condition to this thread: its messages are dispatched by
    // whichever loop runs here, a modal dialog's included, so the action can happen while a dialog
    // is open.
    window = CreateWindowExW(0, chanceClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    EXPECT_NE(window, nullptr) << "no window to carry out the chances, error " << GetLastError();
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    hook = SetWindowsHookExW(WH_CBT, onDestroyedDialog, nullptr, GetCurrentThreadId());
    EXPECT_NE(hook, nullptr) << "the WH_CBT hook that sees dialogs close, error " << GetLastError();
    {
        std::lock_guard<std::mutex> hold(chancesLock);
        chanceWindows.emplace_back(GetCurrentThreadId(), window);
    }
    // The condition may hold already. The chance is posted, so the action does not run inside the
    // constructor.
    check();
}

// Must run on the thread that made the object: the list entry is found by thread id, and a window
// can be destroyed only by its own thread. A chance still in the queue goes with the window.
WhenReady::~WhenReady() {
    {
        std::lock_guard<std::mutex> hold(chancesLock);
        std::erase(chanceWindows, std::pair(GetCurrentThreadId(), window));
    }
    if (hook)
        UnhookWindowsHookEx(hook);
    if (window)
        DestroyWindow(window);
}

void WhenReady::check() {
    PostMessageW(window, chanceMessage, 0, 0);
}

LRESULT CALLBACK WhenReady::chanceProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != chanceMessage)
        return DefWindowProcW(window, message, wParam, lParam);
    auto* self = reinterpret_cast<WhenReady*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Tried again at each chance until it holds once; after that, further chances do nothing.
    if (self && !self->ran && self->ready()) {
        self->ran = true; // before the action, which may carry out more messages
        self->action();
    }
    return 0;
}

LRESULT CALLBACK WhenReady::onDestroyedDialog(int code, WPARAM wParam, LPARAM lParam) {
    // Each object's hook gives every object of this thread a chance; one more does no harm.
    if (code == HCBT_DESTROYWND && isProgramDialog(reinterpret_cast<HWND>(wParam))) {
        std::lock_guard<std::mutex> hold(chancesLock);
        for (const auto& [thread, window] : chanceWindows)
            if (thread == GetCurrentThreadId())
                PostMessageW(window, chanceMessage, 0, 0);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void removeSettingsFiles() {
    DeleteFileW(settingsFilePath().c_str());
    DeleteFileW(stringsFilePath().c_str());
}

// The settings files go first, so that the new window does not start from what the last test
// stored, and the globals are reset before the window is made.
void MainWindowTest::SetUp() {
    removeSettingsFiles();
    clearParts(listedParts);
    options = Options{};
    app.typedOutputPath.reset();
    app.customOutputDir.reset();
    app.customOutputDirLength = 0;
    app.languageRestored = false;
    app.stickyStatus = false;
    // The status line's countdown as a new process starts it: what a transient message of the
    // last test left would end a sticky message of this one at its ticks.
    app.statusCountdown = 0;
    app.statusTimer = 0;
    app.workerThread.reset();
    app.stopRequested = false; // a stop the last test asked for would release a held part
    freeLanguages();
    window = createMainWindow(GetModuleHandleW(nullptr), plainCommandLine);
    ASSERT_NE(window, nullptr);
    finishStart();
    pumpPending();
    // The test program's own arguments (gtest flags) are no parts.
    ASSERT_EQ(listedParts.count, 0u);
}

// Does nothing without a window, so TearDown can follow a test that has already closed its own.
// The pump at the end clears what the closing left in the queue.
void MainWindowTest::destroyWindow() {
    if (!window)
        return;
    pumpUntil([] { return !app.joinBusy; });
    DestroyWindow(window);
    window = nullptr;
    pumpPending();
}

// Plays a restart of the program: unlike SetUp it keeps the settings files and the options. The
// between step runs while no window exists, so it can change what the next start finds.
void MainWindowTest::recreateWindow(const std::function<void()>& between,
                                    const std::wstring& commandLine) {
    destroyWindow();
    clearParts(listedParts);
    between();
    window = createMainWindow(GetModuleHandleW(nullptr), commandLine.c_str());
    ASSERT_NE(window, nullptr);
    finishStart();
    pumpPending();
}

void MainWindowTest::TearDown() {
    destroyWindow();
    removeSettingsFiles();
}

void MainWindowTest::addFiles(const std::vector<std::wstring>& paths) {
    for (const std::wstring& p : paths)
        addPart(-1, utf16(p), sizeNotGiven);
    refreshList();
}

// Reads the program's own list in its order, while itemCount asks the list view, so a test can
// compare the two.
std::vector<std::u16string> MainWindowTest::listedPaths() const {
    std::vector<std::u16string> out;
    for (PartNode* n = listedParts.first; n; n = n->next)
        out.push_back(n->item.path);
    return out;
}

std::vector<PartStatus> MainWindowTest::listedStatuses() const {
    std::vector<PartStatus> out;
    for (PartNode* n = listedParts.first; n; n = n->next)
        out.push_back(n->item.status);
    return out;
}

int MainWindowTest::itemCount() const {
    return int(SendMessageW(app.listView, LVM_GETITEMCOUNT, 0, 0));
}

void MainWindowTest::select(const std::vector<int>& items) {
    LVITEMW none{};
    none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    // Item -1 stands for all items; with state 0 under this mask, selection and focus are cleared
    // everywhere before the wanted items are selected.
    SendMessageW(app.listView, LVM_SETITEMSTATE, -1, reinterpret_cast<LPARAM>(&none));
    for (int i : items) {
        LVITEMW item{};
        item.state = item.stateMask = LVIS_SELECTED;
        SendMessageW(app.listView, LVM_SETITEMSTATE, i, reinterpret_cast<LPARAM>(&item));
    }
}

std::vector<int> MainWindowTest::selectedItems() const {
    std::vector<int> out;
    // The search begins after the given item, so -1 starts at the top. With items 1 and 3
    // selected, i goes from -1 to 1, to 3, and back to -1, which ends the loop.
    for (int i = -1;
         (i = int(SendMessageW(app.listView, LVM_GETNEXTITEM, i, LVNI_SELECTED))) != -1;)
        out.push_back(i);
    return out;
}

// Sent, so the command's handler has returned before the pump carries out what it posted. A
// command that opens a modal dialog needs its answerer set up beforehand, or this call does not
// return.
void MainWindowTest::command(int id) {
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(window, id)));
    pumpPending();
}

bool MainWindowTest::checked(int id) const {
    return IsDlgButtonChecked(window, id) == BST_CHECKED;
}

// Sets the mark without a WM_COMMAND, so the window is not told of a click; use command() for
// that.
void MainWindowTest::setChecked(int id, bool on) {
    CheckDlgButton(window, id, on ? BST_CHECKED : BST_UNCHECKED);
}

void MainWindowTest::typeOutputPath(const std::wstring& text) {
    SetWindowTextW(app.outputPathEdit, text.c_str());
    // Setting the text clears the edit's modified flag, so it is raised afterwards to make the
    // path look typed by hand.
    SendMessageW(app.outputPathEdit, EM_SETMODIFY, TRUE, 0);
}

void MainWindowTest::joinAndWait() {
    command(IDC_JOIN);
    // Its own handle: the window closes the program's once the join has ended.
    HANDLE worker = nullptr;
    // No thread means that no join was started or that it has already ended; both count as ended
    // below.
    if (app.workerThread) {
        ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), app.workerThread.get(),
                                    GetCurrentProcess(), &worker, SYNCHRONIZE, FALSE, 0));
    }
    // A guard against a join that never ends, not a measure: a join of over 4 GiB onto a slow,
    // busy disk can take more than a minute.
    const bool ended = !worker || pumpUntilSignalled(worker, 600000);
    if (worker)
        CloseHandle(worker);
    // Checked only after the handle is closed, because a failed ASSERT returns from the function
    // at once.
    ASSERT_TRUE(ended);
    // Handles what the worker posted just before it ended.
    pumpPending();
}

// Builds the record from the content before the append: its size, the new size, and hashes of the
// head and tail spans that proofSpans picks for that size. The third field keeps its default
// value.
std::string appendRecordFor(const std::string& before, uint64_t sizeAfter) {
    const ProofSpans spans = proofSpans(before.size());
    const auto bytes = encodeAppendRecord({before.size(),
                                           sizeAfter,
                                           {},
                                           sha256Of(before.substr(0, spans.headLength)),
                                           sha256Of(before.substr(spans.tailStart))});
    return std::string(bytes.begin(), bytes.end());
}
