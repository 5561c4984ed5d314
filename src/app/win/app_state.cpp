#include "app/win/app_state.h"

#include "app/win/wide.h"
#include "verify/checksum_files.h"

#include <commctrl.h>
#include <shlwapi.h>

#include <climits>
#include <optional>

AppState app;
Options options;

HWND mainWindow = nullptr;
bool taskbarSupported = false;
UINT taskbarButtonCreatedMessage = 0;
ITaskbarList3* taskbarList = nullptr;
UINT tooltipInfoSize = TTTOOLINFOW_V2_SIZE;

namespace {

int platformCompare(const char16_t* a, const char16_t* b) {
    return lstrcmpW(reinterpret_cast<const wchar_t*>(a), reinterpret_cast<const wchar_t*>(b));
}

using NormalizeStringCall = int(WINAPI*)(NORM_FORM, LPCWSTR, int, LPWSTR, int);

// Windows 7 and later export NormalizeString from kernel32, Vista only from normaliz.dll, which
// is taken from System32 alone.
NormalizeStringCall normalizeStringCall() {
    static const NormalizeStringCall call = [] {
        HMODULE module = GetModuleHandleW(L"kernel32.dll");
        FARPROC found = module ? GetProcAddress(module, "NormalizeString") : nullptr;
        if (!found)
            if (HMODULE normaliz =
                    LoadLibraryExW(L"normaliz.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32))
                found = GetProcAddress(normaliz, "NormalizeString");
        return reinterpret_cast<NormalizeStringCall>(reinterpret_cast<void*>(found));
    }();
    return call;
}

// The name composed (NFC), so that "e" and a combining accent is the same name as the accented
// letter; as given where the system cannot tell.
std::u16string composed(std::u16string_view name) {
    const NormalizeStringCall normalize = normalizeStringCall();
    if (!normalize || name.empty() || name.size() > size_t(INT_MAX / 4))
        return std::u16string(name);
    const auto source = reinterpret_cast<const wchar_t*>(name.data());
    // The call's first estimate can be short; it says so, and a larger buffer is tried.
    int units = normalize(NormalizationC, source, int(name.size()), nullptr, 0);
    for (int attempt = 0; units > 0 && attempt < 4; ++attempt) {
        std::u16string out(size_t(units), u'\0');
        const int written = normalize(NormalizationC, source, int(name.size()),
                                      reinterpret_cast<wchar_t*>(out.data()), units);
        if (written > 0) {
            out.resize(size_t(written));
            return out;
        }
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            break;
        units = -written;
    }
    return std::u16string(name);
}

// A file name composed and upper-cased by the system's mapping, for names compared without
// regard to case or to how an accent is written: one unit for one, whatever the user's
// language.
std::u16string foldFileNameBySystem(std::u16string_view name) {
    std::u16string folded = composed(name);
    if (!folded.empty())
        CharUpperBuffW(reinterpret_cast<wchar_t*>(folded.data()), DWORD(folded.size()));
    return folded;
}

// Text without a byte-order mark that is not UTF-8, read as the user's programs wrote it: in the
// ANSI code page, refused where a byte is not valid in it.
std::optional<std::u16string> decodeAnsiBySystem(const uint8_t* bytes, size_t size) {
    if (size == 0)
        return std::u16string();
    if (size > size_t(INT_MAX))
        return std::nullopt;
    const auto text = reinterpret_cast<const char*>(bytes);
    const int units =
        MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, int(size), nullptr, 0);
    if (units <= 0)
        return std::nullopt;
    std::u16string decoded(size_t(units), u'\0');
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, int(size),
                            reinterpret_cast<wchar_t*>(decoded.data()), units) != units)
        return std::nullopt;
    return decoded;
}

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
    return (info.dwMajorVersion & 0xFF) >= 6 ? sizeof(TOOLINFOW) : TTTOOLINFOW_V2_SIZE;
}

void initAppState() {
    comparePaths = platformCompare;
    foldFileName = foldFileNameBySystem;
    decodeCodePage = decodeAnsiBySystem;
    const DWORD version = GetVersion();
    const DWORD major = LOBYTE(LOWORD(version)), minor = HIBYTE(LOWORD(version));
    taskbarSupported = major > 6 || (major == 6 && minor > 0);
    if (taskbarSupported && SUCCEEDED(CoInitialize(nullptr))) {
        taskbarButtonCreatedMessage = RegisterWindowMessageW(L"TaskbarButtonCreated");
        using Filter = BOOL(WINAPI*)(UINT, DWORD);
        if (HMODULE user32 = GetModuleHandleW(L"user32"))
            if (auto filter = reinterpret_cast<Filter>(
                    reinterpret_cast<void*>(GetProcAddress(user32, "ChangeWindowMessageFilter"))))
                filter(taskbarButtonCreatedMessage, 1 /* MSGFLT_ADD */);
    }
    tooltipInfoSize = chooseTooltipInfoSize();
}

void releaseAppState() {
    if (app.statusTimer && mainWindow)
        KillTimer(mainWindow, 1);
    app.statusTimer = 0;
    if (app.statusFont)
        DeleteObject(app.statusFont);
    app.statusFont = nullptr;
    if (app.dialogFont)
        DeleteObject(app.dialogFont);
    app.dialogFont = nullptr;
    if (app.appIcon)
        DestroyIcon(app.appIcon);
    app.appIcon = nullptr;
    for (HICON& icon : app.buttonIcons) {
        if (icon)
            DestroyIcon(icon);
        icon = nullptr;
    }
    app.typedOutputPath.reset();
    app.customOutputDir.reset();
    app.listTooltipText.clear();
    app.workerThread.reset();
    if (taskbarSupported) {
        if (taskbarList) {
            taskbarList->Release();
            taskbarList = nullptr;
        }
        CoUninitialize();
    }
    clearParts(app.parts);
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
    if (taskbarList)
        taskbarList->SetProgressState(mainWindow, state);
}

void taskbarProgressValue(ULONGLONG completed) {
    if (!onUiThread()) {
        PostMessageW(mainWindow, WM_APP_TASKBAR_VALUE, static_cast<WPARAM>(completed), 0);
        return;
    }
    if (taskbarList)
        taskbarList->SetProgressValue(mainWindow, completed, 1000);
}

bool onUiThread() {
    return !mainWindow || GetWindowThreadProcessId(mainWindow, nullptr) == GetCurrentThreadId();
}

std::wstring modulePath() {
    wchar_t path[1024];
    DWORD n = GetModuleFileNameW(nullptr, path, 1024);
    if (n == 0 || n >= 1024)
        return {};
    return std::wstring(path, n);
}

std::u16string controlText(HWND control) {
    const int length = GetWindowTextLengthW(control);
    std::wstring text(length + 1, L'\0');
    text.resize(GetWindowTextW(control, text.data(), length + 1));
    return utf16(text);
}

bool isChecked(int controlId) {
    return IsDlgButtonChecked(mainWindow, controlId) == BST_CHECKED;
}

bool menuChecked(UINT commandId) {
    return (GetMenuState(app.mainMenu, commandId, MF_BYCOMMAND) & MF_CHECKED) != 0;
}
