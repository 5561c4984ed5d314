// Drives a running kelvane.exe from outside, as a user would, for the end-to-end tests.
// Each argument group is one step; results are printed one per line:
//   wait-window SECONDS        wait until the main window exists
//   click ID                   a button, checkbox or menu command (WM_COMMAND)
//   check ID 0|1               set a checkbox
//   key VK                     a key press in the list of parts
//   text ID                    print a control's text
//   checked ID                 print 1 when a checkbox is checked
//   count                      print the number of listed parts
//   cell ITEM COLUMN           print the text of a cell of the list of parts
//   visible ID                 print 1 when a control is visible
//   rect                       print the window's left and top edges
//   move X Y                   move the window
//   wait-status TEXT SECONDS   wait until the status line shows TEXT (fails on timeout)
//   answer BUTTON SECONDS      wait for a message box, print its text, press BUTTON
//   wait-box SECONDS           wait for a message box and print its text, leaving it open
//   choose-file PATH SECONDS   wait for a file dialog, type PATH as the file name, press OK
//                              (a folder's path opens the folder, and the dialog stays)
//   dialog-text ID TEXT SECONDS  wait for a dialog and set the text of its control ID
//   end-session                ask the window whether the session may end (print the answer),
//                              then tell it that it ends, as Windows does at log-off (fails
//                              when the window does not answer: the log-off would hang)
//   close-app                  the same as a restart manager does to close only this program
//   terminate                  end the program's process, as Windows does after a log-off
//   timed-join SECONDS         press Join, wait for the success message, print the seconds
//   timed-join-to TEXT SECONDS the same, waiting for the status line to show TEXT
//   settext ID TEXT            type a text into an edit (as typed: its modified flag is set)
//   post-close                 ask the window to close without waiting
//   close SECONDS              ask the window to close and wait until it has gone
// and two steps that read a program file and need no window:
//   file-version PATH          print the version resource's texts as NAME=VALUE lines
//   manifest PATH              print the program's manifest
#include "res/resource.h"

#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cwchar>
#include <iterator>
#include <string>

namespace {

HWND mainWindow = nullptr;
// With two programs running, the one whose executable this is ("window-of"); else any.
std::wstring ownerExecutable;

bool runsExecutable(HWND window, const std::wstring& executable) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    HANDLE handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process);
    if (!handle)
        return false;
    wchar_t path[MAX_PATH * 4];
    DWORD size = DWORD(std::size(path));
    const bool same = QueryFullProcessImageNameW(handle, 0, path, &size) &&
                      lstrcmpiW(path, executable.c_str()) == 0;
    CloseHandle(handle);
    return same;
}

BOOL CALLBACK findMain(HWND window, LPARAM) {
    wchar_t cls[16], title[64];
    GetClassNameW(window, cls, 16);
    GetWindowTextW(window, title, 64);
    // Visible only once its set-up, the command line included, has run.
    if (lstrcmpW(cls, L"#32770") == 0 && lstrcmpW(title, L"Kelvane") == 0 && GetMenu(window) &&
        IsWindowVisible(window) &&
        (ownerExecutable.empty() || runsExecutable(window, ownerExecutable))) {
        mainWindow = window;
        return FALSE;
    }
    return TRUE;
}

struct BoxSearch {
    DWORD process;
    HWND found;
};

BOOL CALLBACK findBox(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<BoxSearch*>(param);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t cls[16];
    GetClassNameW(window, cls, 16);
    if (process == search->process && window != mainWindow && IsWindowVisible(window) &&
        lstrcmpW(cls, L"#32770") == 0) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

std::wstring textOf(HWND window) {
    const LRESULT length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(length + 1, L'\0');
    SendMessageW(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()));
    text.resize(length);
    return text;
}

// The text the system holds for a window, read without a message to the window's thread: a
// timing poll must not load the program it times.
std::wstring heldTextOf(HWND window) {
    wchar_t text[1024] = {};
    InternalGetWindowText(window, text, int(std::size(text)));
    return text;
}

void printLine(const std::wstring& text) {
    std::string utf8(
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, utf8.data(), int(utf8.size()), nullptr,
                        nullptr);
    std::printf("%s\n", utf8.c_str());
    std::fflush(stdout);
}

// A list view cell of the other process: the item record and the text live in its memory.
std::wstring cellText(int item, int column) {
    HWND list = GetDlgItem(mainWindow, IDC_LIST);
    DWORD id = 0;
    GetWindowThreadProcessId(list, &id);
    HANDLE process =
        OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, id);
    if (!process)
        return L"";
    constexpr int units = 512;
    auto* remote = static_cast<char*>(VirtualAllocEx(
        process, nullptr, sizeof(LVITEMW) + units * sizeof(wchar_t), MEM_COMMIT, PAGE_READWRITE));
    std::wstring text(units, L'\0');
    if (remote) {
        LVITEMW record{};
        record.iSubItem = column;
        record.pszText = reinterpret_cast<wchar_t*>(remote + sizeof record);
        record.cchTextMax = units;
        WriteProcessMemory(process, remote, &record, sizeof record, nullptr);
        SendMessageW(list, LVM_GETITEMTEXTW, item, reinterpret_cast<LPARAM>(remote));
        ReadProcessMemory(process, remote + sizeof record, text.data(), units * sizeof(wchar_t),
                          nullptr);
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    }
    CloseHandle(process);
    text.resize(wcsnlen(text.c_str(), units));
    return text;
}

template <typename Condition> bool waitFor(double seconds, Condition done) {
    const ULONGLONG deadline = GetTickCount64() + ULONGLONG(seconds * 1000);
    while (!done()) {
        if (GetTickCount64() > deadline)
            return false;
        Sleep(25);
    }
    return true;
}

bool printFileVersion(const std::wstring& path) {
    DWORD unused = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &unused);
    std::string data(size, '\0');
    if (!size || !GetFileVersionInfoW(path.c_str(), 0, size, data.data()))
        return false;
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed)
        printLine(L"FixedFileVersion=" + std::to_wstring(HIWORD(fixed->dwFileVersionMS)) + L"." +
                  std::to_wstring(LOWORD(fixed->dwFileVersionMS)) + L"." +
                  std::to_wstring(HIWORD(fixed->dwFileVersionLS)) + L"." +
                  std::to_wstring(LOWORD(fixed->dwFileVersionLS)));
    for (const wchar_t* name : {L"CompanyName", L"FileDescription", L"FileVersion", L"ProductName",
                                L"ProductVersion", L"OriginalFilename"}) {
        wchar_t* value = nullptr;
        const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
        if (VerQueryValueW(data.data(), query.c_str(), reinterpret_cast<void**>(&value), &length) &&
            value)
            printLine(std::wstring(name) + L"=" + value);
    }
    return true;
}

bool printManifest(const std::wstring& path) {
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module)
        return false;
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST);
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const char* text = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    if (text)
        std::printf("%.*s\n", int(SizeofResource(module, found)), text);
    FreeLibrary(module);
    return text != nullptr;
}

bool findMainWindow(double seconds) {
    return waitFor(seconds, [] {
        mainWindow = nullptr;
        EnumWindows(findMain, 0);
        return mainWindow != nullptr;
    });
}

// A dialog of the program's other than its main window: a message box or a file dialog.
HWND waitForBox(double seconds) {
    BoxSearch search{0, nullptr};
    GetWindowThreadProcessId(mainWindow, &search.process);
    waitFor(seconds, [&] {
        search.found = nullptr;
        EnumWindows(findBox, reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr;
    });
    return search.found;
}

void press(HWND dialog, int button) {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::wstring step = argv[i];
        auto next = [&]() -> std::wstring { return i + 1 < argc ? argv[++i] : L""; };
        if (step == L"file-version" || step == L"manifest") {
            const std::wstring path = next();
            if (!(step == L"manifest" ? printManifest(path) : printFileVersion(path))) {
                std::fprintf(stderr, "cannot read %ls\n", path.c_str());
                return 1;
            }
            continue;
        }
        if (step == L"hold-file") {
            // Another program holding a file: opened (as soon as it exists) for reading with
            // the share mode given, until the release file is made. The ".held" file beside
            // the release file says that it holds it.
            const std::wstring path = next();
            const DWORD share = DWORD(_wtoi(next().c_str()));
            const std::wstring release = next();
            HANDLE held = INVALID_HANDLE_VALUE;
            for (int tries = 0; held == INVALID_HANDLE_VALUE; ++tries) {
                held = CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0,
                                   nullptr);
                if (held == INVALID_HANDLE_VALUE && tries == 60000) {
                    std::fprintf(stderr, "cannot hold %ls\n", path.c_str());
                    return 1;
                }
                if (held == INVALID_HANDLE_VALUE)
                    Sleep(5);
            }
            CloseHandle(CreateFileW((release + L".held").c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, 0, nullptr));
            while (GetFileAttributesW(release.c_str()) == INVALID_FILE_ATTRIBUTES)
                Sleep(20);
            CloseHandle(held);
            continue;
        }
        if (step == L"window-of") {
            ownerExecutable = next();
            mainWindow = nullptr;
            continue;
        }
        if (step == L"wait-window") {
            if (!findMainWindow(_wtof(next().c_str()))) {
                std::fprintf(stderr, "no main window\n");
                return 1;
            }
            continue;
        }
        if (!mainWindow && !findMainWindow(10)) {
            std::fprintf(stderr, "no main window\n");
            return 1;
        }
        if (step == L"click") {
            const int id = _wtoi(next().c_str());
            PostMessageW(mainWindow, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(mainWindow, id)));
        } else if (step == L"check") {
            const int id = _wtoi(next().c_str());
            const int on = _wtoi(next().c_str());
            SendDlgItemMessageW(mainWindow, id, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
        } else if (step == L"key") {
            const int vk = _wtoi(next().c_str());
            HWND list = GetDlgItem(mainWindow, IDC_LIST);
            PostMessageW(list, WM_KEYDOWN, vk, 1);
            PostMessageW(list, WM_KEYUP, vk, 0xC0000001);
        } else if (step == L"text") {
            printLine(textOf(GetDlgItem(mainWindow, _wtoi(next().c_str()))));
        } else if (step == L"checked") {
            const int id = _wtoi(next().c_str());
            printLine(IsDlgButtonChecked(mainWindow, id) == BST_CHECKED ? L"1" : L"0");
        } else if (step == L"count") {
            printLine(
                std::to_wstring(SendDlgItemMessageW(mainWindow, IDC_LIST, LVM_GETITEMCOUNT, 0, 0)));
        } else if (step == L"cell") {
            const int item = _wtoi(next().c_str());
            printLine(cellText(item, _wtoi(next().c_str())));
        } else if (step == L"visible") {
            printLine(IsWindowVisible(GetDlgItem(mainWindow, _wtoi(next().c_str()))) ? L"1" : L"0");
        } else if (step == L"rect") {
            RECT r;
            GetWindowRect(mainWindow, &r);
            printLine(std::to_wstring(r.left) + L" " + std::to_wstring(r.top));
        } else if (step == L"move") {
            const int x = _wtoi(next().c_str());
            const int y = _wtoi(next().c_str());
            SetWindowPos(mainWindow, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        } else if (step == L"wait-status") {
            const std::wstring wanted = next();
            const double seconds = _wtof(next().c_str());
            HWND status = GetDlgItem(mainWindow, IDC_STATUS);
            if (!waitFor(seconds, [&] { return textOf(status) == wanted; })) {
                printLine(L"status: " + textOf(status));
                return 1;
            }
        } else if (step == L"timed-join" || step == L"timed-join-to") {
            const std::wstring wanted =
                step == L"timed-join" ? L"Files joined successfully!" : next();
            const double seconds = _wtof(next().c_str());
            HWND status = GetDlgItem(mainWindow, IDC_STATUS);
            LARGE_INTEGER frequency, start, end;
            QueryPerformanceFrequency(&frequency);
            QueryPerformanceCounter(&start);
            PostMessageW(mainWindow, WM_COMMAND, MAKEWPARAM(IDC_JOIN, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(mainWindow, IDC_JOIN)));
            const ULONGLONG deadline = GetTickCount64() + ULONGLONG(seconds * 1000);
            while (heldTextOf(status) != wanted) {
                if (GetTickCount64() > deadline) {
                    printLine(L"status: " + textOf(status));
                    return 1;
                }
                Sleep(1);
            }
            QueryPerformanceCounter(&end);
            printLine(std::to_wstring(double(end.QuadPart - start.QuadPart) /
                                      double(frequency.QuadPart)));
        } else if (step == L"answer") {
            const int button = _wtoi(next().c_str());
            HWND box = waitForBox(_wtof(next().c_str()));
            if (!box) {
                std::fprintf(stderr, "no message box\n");
                return 1;
            }
            printLine(textOf(GetDlgItem(box, 0xFFFF)));
            press(box, button);
        } else if (step == L"choose-file") {
            const std::wstring path = next();
            HWND dialog = waitForBox(_wtof(next().c_str()));
            if (!dialog) {
                std::fprintf(stderr, "no file dialog\n");
                return 1;
            }
            // The file name field: the explorer-style dialog's combo box, or its edit.
            for (int field : {1148, 1152})
                if (HWND control = GetDlgItem(dialog, field))
                    SendMessageW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
            // Sent, so that a folder has been opened before the next step types a name; the
            // limit only keeps a dialog that never answers from holding the driver.
            DWORD_PTR ignored;
            SendMessageTimeoutW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                                reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)), SMTO_NORMAL,
                                120000, &ignored);
        } else if (step == L"dialog-text") {
            const int id = _wtoi(next().c_str());
            const std::wstring text = next();
            HWND dialog = waitForBox(_wtof(next().c_str()));
            if (!dialog) {
                std::fprintf(stderr, "no dialog\n");
                return 1;
            }
            SendDlgItemMessageW(dialog, id, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        } else if (step == L"wait-box") {
            HWND box = waitForBox(_wtof(next().c_str()));
            if (!box) {
                std::fprintf(stderr, "no message box\n");
                return 1;
            }
            printLine(textOf(GetDlgItem(box, 0xFFFF)));
        } else if (step == L"end-session" || step == L"close-app") {
            const LPARAM reason = step == L"end-session" ? ENDSESSION_LOGOFF : ENDSESSION_CLOSEAPP;
            // Far longer than Windows waits: a window that has not answered by then never will.
            constexpr UINT limit = 60000;
            DWORD_PTR mayEnd = 0;
            if (!SendMessageTimeoutW(mainWindow, WM_QUERYENDSESSION, 0, reason, SMTO_NORMAL, limit,
                                     &mayEnd)) {
                std::fprintf(stderr, "no answer to WM_QUERYENDSESSION\n");
                return 1;
            }
            printLine(std::to_wstring(mayEnd));
            DWORD_PTR ignored;
            if (!SendMessageTimeoutW(mainWindow, WM_ENDSESSION, TRUE, reason, SMTO_NORMAL, limit,
                                     &ignored)) {
                std::fprintf(stderr, "no answer to WM_ENDSESSION\n");
                return 1;
            }
        } else if (step == L"terminate") {
            DWORD process = 0;
            GetWindowThreadProcessId(mainWindow, &process);
            HANDLE handle = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, process);
            if (!handle || !TerminateProcess(handle, 1)) {
                std::fprintf(stderr, "cannot end the process\n");
                return 1;
            }
            WaitForSingleObject(handle, 30000);
            CloseHandle(handle);
        } else if (step == L"settext") {
            HWND edit = GetDlgItem(mainWindow, _wtoi(next().c_str()));
            const std::wstring text = next();
            SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
            SendMessageW(edit, EM_SETMODIFY, TRUE, 0);
        } else if (step == L"post-close") {
            PostMessageW(mainWindow, WM_CLOSE, 0, 0);
        } else if (step == L"close") {
            const double seconds = _wtof(next().c_str());
            PostMessageW(mainWindow, WM_CLOSE, 0, 0);
            if (!waitFor(seconds, [] { return !IsWindow(mainWindow); })) {
                std::fprintf(stderr, "window still open\n");
                return 1;
            }
        } else {
            std::fprintf(stderr, "unknown step\n");
            return 2;
        }
    }
    return 0;
}
