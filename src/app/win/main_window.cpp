#include "app/win/main_window.h"

#include "app/win/commands.h"
#include "app/win/languages.h"
#include "app/win/settings_store.h"
#include "app/win/window_dpi.h"
#include "base/win/wide.h"
#include "i18n/catalogue.h"
#include "intake/win/intake.h"
#include "join/win/join_run.h"
#include "join/win/join_window.h"
#include "join/win/output_path_edit.h"
#include "parts/win/list_view.h"
#include "res/resource.h"
#include "settings/win/association.h"
#include "ui/win/app_state.h"
#include "ui/win/dpi.h"
#include "ui/win/status_line.h"
#include "ui/win/ui_thread.h"

#include <commctrl.h>

#include <algorithm>

namespace {

void insertColumn(int index, unsigned textKey, int format, int width) {
    LVCOLUMNW column{};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
    column.fmt = format;
    column.cx = width;
    column.pszText = const_cast<wchar_t*>(wide(catalogueText(Section::ListColumn, textKey)));
    SendMessageW(app.listView, LVM_INSERTCOLUMNW, index, reinterpret_cast<LPARAM>(&column));
}

void initMainWindow(HWND window, const wchar_t* commandLine) {
    mainWindow = window;
    app.closing = false;
    app.savedAtSessionEnd = false;
    app.userMovingWindow = false;
    app.mainMenu = GetMenu(window);
    app.listView = GetDlgItem(window, IDC_LIST);
    app.appendCheckbox = GetDlgItem(window, IDC_APPEND);
    app.outputPathEdit = GetDlgItem(window, IDC_OUTPUT_PATH);
    firstPartChanged = refreshOutputPath;
    app.browseButton = GetDlgItem(window, IDC_BROWSE);
    app.statusLabel = GetDlgItem(window, IDC_STATUS);
    app.progressBar = GetDlgItem(window, IDC_PROGRESS);
    app.crcEdit = GetDlgItem(window, IDC_CRC_RESULT);
    app.md5Edit = GetDlgItem(window, IDC_MD5_RESULT);

    // Laid out here, at this DPI, by the dialog manager; later DPI changes are the window's own.
    app.dpi = app.templateDpi = windowDpi(window);
    keepDialogManagerFromScaling(window);
    app.dialogFont.reset();

    applyDpiIcons();

    const DWORD look =
        LVS_EX_GRIDLINES | LVS_EX_TRACKSELECT | LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER;
    SendMessageW(app.listView, LVM_SETEXTENDEDLISTVIEWSTYLE, look, look);
    RECT client;
    GetClientRect(app.listView, &client);
    insertColumn(0, 0, LVCFMT_LEFT,
                 client.right - systemMetric(SM_CXVSCROLL, app.dpi) - scaled(160, app.dpi));
    insertColumn(1, 1, LVCFMT_RIGHT, scaled(80, app.dpi));
    insertColumn(2, 2, LVCFMT_CENTER, scaled(70, app.dpi));

    applyStatusFont();
    app.tooltipWindow = nullptr; // made once the window has been painted (finishStart)
    SendMessageW(app.listView, CCM_SETUNICODEFORMAT, TRUE, 0);

    CheckDlgButton(window, IDC_AUTO_SORT, BST_CHECKED);
    SendMessageW(app.progressBar, PBM_SETRANGE32, 0, 1000);
    scanLanguages();
    // The hash panel is hidden unless the settings show it: the window changes its size once.
    if (!loadSettings())
        setHashPanelShown(false);
    if (!app.languageRestored)
        pickUiLanguage();
    addFromCommandLine(commandLine);
    checkAssociation();
}

void onTaskbarButtonCreated() {
    if (app.taskbarList)
        return;
    ITaskbarList3* list = nullptr;
    if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                reinterpret_cast<void**>(&list))))
        return;
    if (FAILED(list->HrInit())) {
        list->Release();
        return;
    }
    app.taskbarList.reset(list);
}

// How long a brief wait for the worker lasts: at a session end Windows calls a program that has
// not answered within five seconds one that prevents the log-off.
constexpr ULONGLONG briefWaitMs = 2000;

// Ends a message box of the worker as if answered No, or Cancel where it has no No.
BOOL CALLBACK dismissQuestion(HWND box, LPARAM) {
    wchar_t cls[8];
    if (GetClassNameW(box, cls, 8) && lstrcmpW(cls, L"#32770") == 0) {
        const int answer = GetDlgItem(box, IDNO) ? IDNO : IDCANCEL;
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(box, answer)));
    }
    return TRUE;
}

// At a session end nobody is left to answer the worker's questions, and it waits for them.
void dismissWorkerQuestions() {
    if (const DWORD worker = GetThreadId(app.workerThread.get()))
        EnumThreadWindows(worker, dismissQuestion, 0);
}

enum class WorkerWait { Unbounded, Brief };

// Waits for the worker to end while still carrying out messages, since it may be inside a
// SendMessageW to this thread. A brief wait is bounded and ends the worker's questions, over
// and over, since it may ask another once one is answered. True when the worker has ended.
bool waitForWorker(WorkerWait kind) {
    HANDLE worker = app.workerThread.get();
    const ULONGLONG deadline = GetTickCount64() + briefWaitMs;
    for (;;) {
        DWORD timeout = INFINITE;
        if (kind == WorkerWait::Brief) {
            dismissWorkerQuestions();
            const ULONGLONG now = GetTickCount64();
            if (now >= deadline)
                return false;
            timeout = DWORD(std::min<ULONGLONG>(deadline - now, 50));
        }
        const DWORD result = MsgWaitForMultipleObjects(1, &worker, FALSE, timeout, QS_ALLINPUT);
        if (result == WAIT_OBJECT_0)
            return true;
        if (result == WAIT_FAILED)
            return false;
        if (result != WAIT_OBJECT_0 + 1)
            continue;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(msg.wParam));
                return WaitForSingleObject(worker, 0) == WAIT_OBJECT_0;
            }
            dispatchLoopMessage(msg);
        }
    }
}

// Stops a running join and waits until its worker has ended, so that nothing it uses is
// freed under it; a stopped join takes no after-join action. A wait that gave up keeps the
// handle, for the entry point to wait on before the process ends.
void stopJoinAndWait() {
    if (!app.workerThread)
        return;
    app.stopRequested = true;
    if (waitForWorker(WorkerWait::Unbounded))
        app.workerThread.reset();
}

// Asks before closing during a join; on Yes the join is stopped and waited for.
void onClose() {
    if (app.closing)
        return;
    if (app.workerThread && app.joinBusy) {
        const int answer =
            MessageBoxW(mainWindow, wide(catalogueText(Section::Messages, msg::ExitDuringJoin)),
                        wide(catalogueText(Section::Messages, msg::JoinInProgress)),
                        MB_YESNOCANCEL | MB_ICONWARNING);
        if (answer != IDYES || app.closing)
            return;
        app.closing = true;
        stopJoinAndWait();
    }
    app.closing = true;
    DestroyWindow(mainWindow);
}

// At log-off or shutdown Windows ends the process soon after this message has been handled,
// with no WM_DESTROY. So the settings are saved first, while the window is whole (a close the
// worker asks for during the wait would destroy it); then the join is stopped, its questions
// ended, and its worker waited for a short time. A worker that has not ended by then is left
// to the system. A restart manager that closes only this program asks for the close itself.
void onEndSession(bool ending, LPARAM reason) {
    if (!ending)
        return;
    // Windows gives the answer to this message five seconds: the settings are saved once.
    app.closing = true;
    saveSettings();
    app.savedAtSessionEnd = true;
    if (app.workerThread) {
        app.stopRequested = true;
        if (waitForWorker(WorkerWait::Brief))
            app.workerThread.reset();
    }
    if ((reason & ENDSESSION_CLOSEAPP) && IsWindow(mainWindow))
        DestroyWindow(mainWindow);
}

void onProgress(UINT thousandths) {
    SendMessageW(app.progressBar, PBM_SETPOS, thousandths, 0);
    taskbarProgressValue(thousandths);
}

void onDestroy() {
    if (!app.savedAtSessionEnd)
        saveSettings();
    PostQuitMessage(0);
}

} // namespace

INT_PTR CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    switch (message) {
    case WM_INITDIALOG:
        initMainWindow(window, reinterpret_cast<const wchar_t*>(lParam));
        return TRUE;
    case WM_CLOSE:
        onClose();
        return TRUE;
    case WM_DESTROY:
        onDestroy();
        return TRUE;
    case WM_QUERYENDSESSION:
        // The session may end: what must be kept is kept when it does (WM_ENDSESSION).
        SetWindowLongPtrW(window, DWLP_MSGRESULT, TRUE);
        return TRUE;
    case WM_ENDSESSION:
        onEndSession(wParam != FALSE, lParam);
        return TRUE;
    case WM_COMMAND:
        return onCommand(LOWORD(wParam)) ? TRUE : FALSE;
    case WM_NOTIFY:
        return onNotify(reinterpret_cast<NMHDR*>(lParam)) ? TRUE : FALSE;
    case WM_TIMER:
        if (wParam == busyTimerId)
            onBusyTimer();
        else
            onStatusTimer();
        return TRUE;
    case WM_CTLCOLORSTATIC:
        return onCtlColorStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_DRAWITEM:
        return onDrawStatusLabel(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    case WM_ENABLE:
        // Disabled for a dialog or a message box: no tip stays over it.
        if (!wParam)
            hideTooltips();
        return FALSE;
    case WM_ENTERSIZEMOVE:
    case WM_EXITSIZEMOVE:
        app.userMovingWindow = message == WM_ENTERSIZEMOVE;
        return FALSE;
    case WM_DPICHANGED:
        onDpiChanged(LOWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
        return TRUE;
    case WM_DROPFILES:
        addDroppedItems(reinterpret_cast<HDROP>(wParam));
        return TRUE;
    case WM_APP_RUN:
        onRunRequest(lParam);
        return TRUE;
    case WM_APP_PROGRESS:
        onProgress(static_cast<UINT>(wParam));
        return TRUE;
    case WM_APP_TASKBAR_STATE:
        // The end of a join, posted by its worker: a join started since has the button.
        if (!app.joinBusy)
            taskbarProgressState(static_cast<TBPFLAG>(wParam));
        return TRUE;
    case WM_APP_TASKBAR_VALUE:
        taskbarProgressValue(wParam);
        return TRUE;
    }
    if (taskbarButtonCreatedMessage && message == taskbarButtonCreatedMessage) {
        onTaskbarButtonCreated();
        return TRUE;
    }
    return FALSE;
}

namespace {
// The fields in which the user types or selects text (a checksum, to copy it) take every key.
bool keysBelongTo(HWND window) {
    return window == app.outputPathEdit || window == app.crcEdit || window == app.md5Edit;
}
} // namespace

void dispatchLoopMessage(MSG& msg) {
    if (msg.message == WM_KEYDOWN && !keysBelongTo(msg.hwnd) && handleShortcut(msg.wParam))
        return;
    // The tooltip's tools are the window's controls: it learns of the mouse from here. A
    // move over the window itself tells it that the mouse left them.
    switch (msg.message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        if (app.tooltipWindow && mainWindow &&
            (msg.hwnd == mainWindow || GetParent(msg.hwnd) == mainWindow))
            SendMessageW(app.tooltipWindow, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
    }
    if (mainWindow && IsDialogMessageW(mainWindow, &msg))
        return;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

void finishStart() {
    if (app.tooltipWindow || !IsWindow(mainWindow))
        return;
    app.tooltipWindow =
        CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                        WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, mainWindow, nullptr, app.instance, nullptr);
    if (app.tooltipWindow)
        setupTooltips();
}

HWND createMainWindow(HINSTANCE instance, const wchar_t* commandLine) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS |
                                                       ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    app.instance = instance;
    return CreateDialogParamW(instance, MAKEINTRESOURCEW(IDD_MAIN), nullptr, mainWindowProc,
                              reinterpret_cast<LPARAM>(commandLine));
}

int runApplication(HINSTANCE instance, const wchar_t* commandLine) {
    if (!createMainWindow(instance, commandLine)) {
        MessageBoxW(nullptr, wide(catalogueText(Section::Messages, msg::LowMemory)), productName,
                    MB_TOPMOST | MB_ICONERROR);
        return 0;
    }
    MSG msg;
    bool started = false;
    for (;;) {
        // Once no message is left, the window and its controls have been painted.
        if (!started && !PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            finishStart();
            started = true;
        }
        if (GetMessageW(&msg, nullptr, 0, 0) <= 0)
            break;
        dispatchLoopMessage(msg);
    }
    // The worker may still be ending (the close of Exit when done is its last step), or a
    // session end gave up on it. The release of the state at exit would free what it uses, so
    // a worker that does not end soon ends with the process, the settings already saved.
    if (app.workerThread && !waitForWorker(WorkerWait::Brief))
        TerminateProcess(GetCurrentProcess(), 0);
    return 0;
}
