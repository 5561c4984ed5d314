/*
 * Holds the process-wide state and gives it its start and end through a static object whose
 * constructor and destructor bracket the program's run. Start-up settles which taskbar and tooltip
 * features this Windows has, so that later code only reads the results. The taskbar calls may come
 * from the worker: off the UI thread they post themselves to the main window, on it they call the
 * shell's interface. The remaining functions read controls and the menu of the main window.
 */
#include "ui/win/app_state.h"

#include "base/win/platform_hooks.h"
#include "base/win/wide.h"

#include <commctrl.h>
#include <shlwapi.h>

#include <climits>
#include <optional>

AppState app;
Options options;

HWND mainWindow = nullptr;
bool taskbarSupported = false;
UINT taskbarButtonCreatedMessage = 0;
UINT tooltipInfoSize = TTTOOLINFOW_V2_SIZE;

namespace {

UINT chooseTooltipInfoSize() {
    HMODULE comctl = GetModuleHandleW(L"comctl32.dll");
    if (!comctl)
        return TTTOOLINFOW_V2_SIZE;
    auto getVersion = reinterpret_cast<DLLGETVERSIONPROC>(
        reinterpret_cast<void*>(GetProcAddress(comctl, "DllGetVersion")));
    if (!getVersion)
        return TTTOOLINFOW_V2_SIZE;
    DLLVERSIONINFO info{};
    info.cbSize = sizeof info;
    if (FAILED(getVersion(&info)))
        return TTTOOLINFOW_V2_SIZE;
    // Version 6 of the common controls knows the longer TOOLINFOW with its reserved last member;
    // an older one refuses a structure whose size it does not know.
    return (info.dwMajorVersion & 0xFF) >= 6 ? sizeof(TOOLINFOW) : TTTOOLINFOW_V2_SIZE;
}

void initAppState() {
    installPlatformHooks();
    const DWORD version = GetVersion();
    const DWORD major = LOBYTE(LOWORD(version)), minor = HIBYTE(LOWORD(version));
    // Windows 7 is 6.1: the low byte gives major 6 and the high byte minor 1, so it passes, while
    // Vista, 6.0, does not.
    taskbarSupported = major > 6 || (major == 6 && minor > 0);
    if (taskbarSupported && SUCCEEDED(CoInitialize(nullptr))) {
        taskbarButtonCreatedMessage = RegisterWindowMessageW(L"TaskbarButtonCreated");
        using Filter = BOOL(WINAPI*)(UINT, DWORD);
        // In an elevated process, messages from the shell, which runs at a lower integrity level,
        // are blocked unless let through here.
        if (HMODULE user32 = GetModuleHandleW(L"user32"))
            if (auto filter = reinterpret_cast<Filter>(
                    reinterpret_cast<void*>(GetProcAddress(user32, "ChangeWindowMessageFilter"))))
                filter(taskbarButtonCreatedMessage, 1 /* MSGFLT_ADD */);
    }
    tooltipInfoSize = chooseTooltipInfoSize();
}

void releaseAppState() {
    if (app.statusTimer && mainWindow)
        KillTimer(mainWindow, statusTimerId);
    app.statusTimer = 0;
    app.statusFont.reset();
    app.dialogFont.reset();
    app.appIcon.reset();
    for (IconHandle& icon : app.buttonIcons)
        icon.reset();
    app.typedOutputPath.reset();
    app.customOutputDir.reset();
    app.listTooltipText.clear();
    app.workerThread.reset();
    if (taskbarSupported) {
        // The interface must be released while COM is still initialised on this thread.
        app.taskbarList.reset();
        CoUninitialize();
    }
}

// Sets the state up before the entry point runs and releases it at process exit. Defined
// after `app` in this file, so it is destroyed first: the release finds the state whole.
struct Lifetime {
    Lifetime() { initAppState(); }
    ~Lifetime() { releaseAppState(); }
} lifetime;

} // namespace

void taskbarProgressState(TBPFLAG state) {
    if (!onUiThread()) {
        PostMessageW(mainWindow, WM_APP_TASKBAR_STATE, state, 0);
        return;
    }
    if (app.taskbarList)
        app.taskbarList.get()->SetProgressState(mainWindow, state);
}

void taskbarProgressValue(ULONGLONG completed) {
    if (!onUiThread()) {
        PostMessageW(mainWindow, WM_APP_TASKBAR_VALUE, static_cast<WPARAM>(completed), 0);
        return;
    }
    // The total is 1000 because progress comes in thousandths: 250 fills a quarter of the button.
    if (app.taskbarList)
        app.taskbarList.get()->SetProgressValue(mainWindow, completed, 1000);
}

bool onUiThread() {
    // Without a main window there is no thread to hand work to, so the caller counts as the right
    // one.
    return !mainWindow || GetWindowThreadProcessId(mainWindow, nullptr) == GetCurrentThreadId();
}

std::u16string controlText(HWND control) {
    const int length = GetWindowTextLengthW(control);
    std::wstring text(length + 1, L'\0');
    // The length asked for beforehand may exceed the real one; the count copied cuts off the
    // surplus and the terminator.
    text.resize(GetWindowTextW(control, text.data(), length + 1));
    return utf16(text);
}

bool isChecked(int controlId) {
    return IsDlgButtonChecked(mainWindow, controlId) == BST_CHECKED;
}

bool menuChecked(UINT commandId) {
    return (GetMenuState(app.mainMenu, commandId, MF_BYCOMMAND) & MF_CHECKED) != 0;
}
