// The one process-wide state record and the values beside it.
#pragma once

#include "base/win/handles.h"
#include "ui/options.h"

#include <windows.h>

#include <shobjidl.h>

#include <atomic>
#include <optional>
#include <string>

struct AppState {
    bool languageRestored = false;
    HINSTANCE instance = nullptr;
    IconHandle appIcon;
    IconHandle buttonIcons[3]; // Sort, up, down
    HMENU mainMenu = nullptr;
    HWND tooltipWindow = nullptr;
    std::u16string listTooltipText; // empty: none
    ThreadHandle workerThread;
    // The taskbar button's progress, once the shell announced the button (TaskbarButtonCreated).
    ComRef<ITaskbarList3> taskbarList;
    // The window waits for the worker before it closes or as the session ends: Join and every
    // close (Alt+F4, Exit when done) then do nothing.
    bool closing = false;
    // The settings were saved as the session ended, and are not saved again as the window goes.
    bool savedAtSessionEnd = false;
    // Written by one thread, read by the other.
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> joinBusy{false};
    HWND listView = nullptr;
    HWND appendCheckbox = nullptr;
    HWND outputPathEdit = nullptr;
    HWND browseButton = nullptr;
    HWND progressBar = nullptr;
    HWND crcEdit = nullptr;
    HWND md5Edit = nullptr;
    HWND statusLabel = nullptr;
    UINT_PTR statusTimer = 0;
    GdiFont statusFont;
    // The DPI of the main window, by which every pixel value given for 96 DPI is scaled, and
    // the DPI at which the dialog manager built it from its template.
    UINT dpi = 96;
    UINT templateDpi = 96;
    // The template's font remade for `dpi`; none while `dpi` is the template's.
    GdiFont dialogFont;
    bool userMovingWindow = false; // between WM_ENTERSIZEMOVE and WM_EXITSIZEMOVE
    COLORREF statusColour = 0;
    int statusCountdown = 0;
    bool stickyStatus = false;
    // Counts the messages shown, so that a later look can tell whether one came in between.
    unsigned statusMessages = 0;
    WNDPROC listViewPrevProc = nullptr;
    std::optional<std::u16string> typedOutputPath;
    std::optional<std::u16string> customOutputDir;
    // What the adding of parts found besides them (a first part put back after an interrupted
    // append join, or one that could not be), told by reportAdded in place of the count.
    std::u16string addedNotice;
    COLORREF addedNoticeColour = 0;
    int16_t customOutputDirLength = 0;
};

extern AppState app;
extern Options options;

extern HWND mainWindow;
extern bool taskbarSupported;
extern UINT taskbarButtonCreatedMessage;
extern UINT tooltipInfoSize;

inline constexpr wchar_t productName[] = L"Kelvane";

// Colours of the status line.
inline constexpr COLORREF colourRed = 0x0000FF;
inline constexpr COLORREF colourBlue = 0xFF0000;
// The idle text's mark: it is drawn in the system's text colour.
inline constexpr COLORREF colourIdleText = 0;

// The main window's timers.
enum : UINT_PTR {
    statusTimerId = 1, // the status line's countdown
    busyTimerId,       // a join that still runs shows the busy state
};

// Private messages of the main window.
enum : UINT {
    WM_APP_RUN = WM_APP + 1, // sent by runOnUiThread: lParam the request
    WM_APP_PROGRESS,         // posted by the worker: wParam the progress in thousandths
    WM_APP_TASKBAR_STATE,    // posted by the worker: wParam the TBPFLAG
    WM_APP_TASKBAR_VALUE,    // posted by the worker: wParam the value in thousandths
};

// The taskbar calls of a join; each does nothing while there is no taskbar interface. The
// interface belongs to the UI thread's apartment, so a call from another thread is posted to
// it, in order with the progress the worker posts.
void taskbarProgressState(TBPFLAG state);
void taskbarProgressValue(ULONGLONG completed);

// True on the thread that owns the main window.
bool onUiThread();

bool isChecked(int controlId);
// The whole text of a control.
std::u16string controlText(HWND control);
bool menuChecked(UINT commandId);
