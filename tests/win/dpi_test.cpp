// The window at the DPI of the run: every pixel value scaled, the layout redone on a DPI change,
// no text clipped in any shipped language, and a screenshot of each window. The DPI test script
// runs these at 96, 144 and 192 DPI (KELVANE_DPI), with the shipped language files
// (KELVANE_LANGUAGES) and a folder for the screenshots (KELVANE_SCREENSHOTS).
#include "base/win/program_folder.h"
#include "win_test_support.h"

#include "app/win/about_box.h"
#include "app/win/languages.h"
#include "app/win/settings_store.h"
#include "base/win/wide.h"
#include "i18n/catalogue.h"
#include "parts/win/list_view.h"
#include "res/resource.h"
#include "settings/settings_record.h"
#include "settings/win/settings_dialog.h"
#include "ui/status_fit.h"
#include "ui/win/dpi.h"
#include "ui/win/status_line.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>

namespace {

std::wstring environment(const wchar_t* name) {
    wchar_t value[1024];
    const DWORD n = GetEnvironmentVariableW(name, value, 1024);
    return n > 0 && n < 1024 ? std::wstring(value, n) : std::wstring();
}

int columnWidth(int column) {
    return int(SendMessageW(app.listView, LVM_GETCOLUMNWIDTH, column, 0));
}

LOGFONTW fontOf(HWND control) {
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font,
               &font);
    return font;
}

int iconWidth(HANDLE icon) {
    ICONINFO info{};
    if (!GetIconInfo(static_cast<HICON>(icon), &info))
        return 0;
    BITMAP bitmap{};
    GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return bitmap.bmWidth;
}

RECT clientRectOf(HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, mainWindow, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

RECT windowRect(HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    return r;
}

bool operator==(const RECT& a, const RECT& b) {
    return EqualRect(&a, &b) != FALSE;
}

// Everything of the main window that is a number of pixels.
struct Look {
    int columns[3];
    int statusFontHeight;
    int buttonFontHeight;
    int buttonIcon;
    int windowIcon;
    int tipWidth;
    int panelShift;
    RECT window;
    RECT join;
};

// The hash panel's shift, seen as the status line moving when the panel is shown.
int panelShift() {
    const LONG before = clientRectOf(app.statusLabel).top;
    SendMessageW(mainWindow, WM_COMMAND, IDM_DISABLE_HASH, 0);
    const LONG after = clientRectOf(app.statusLabel).top;
    SendMessageW(mainWindow, WM_COMMAND, IDM_DISABLE_HASH, 0);
    return after - before;
}

Look lookOfWindow() {
    Look l{};
    for (int c = 0; c < 3; ++c)
        l.columns[c] = columnWidth(c);
    l.statusFontHeight = fontOf(app.statusLabel).lfHeight;
    l.buttonFontHeight = fontOf(GetDlgItem(mainWindow, IDC_JOIN)).lfHeight;
    l.buttonIcon = iconWidth(reinterpret_cast<HANDLE>(
        SendDlgItemMessageW(mainWindow, IDC_SORT, BM_GETIMAGE, IMAGE_ICON, 0)));
    l.windowIcon =
        iconWidth(reinterpret_cast<HANDLE>(SendMessageW(mainWindow, WM_GETICON, ICON_BIG, 0)));
    l.tipWidth = int(SendMessageW(app.tooltipWindow, TTM_GETMAXTIPWIDTH, 0, 0));
    l.panelShift = panelShift();
    l.window = windowRect(mainWindow);
    l.join = clientRectOf(GetDlgItem(mainWindow, IDC_JOIN));
    return l;
}

// Records where the list's hover tip is placed.
WNDPROC tooltipPrevProc = nullptr;
LPARAM trackedAt = 0;
LRESULT CALLBACK recordTrackPosition(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == TTM_TRACKPOSITION)
        trackedAt = lParam;
    return CallWindowProcW(tooltipPrevProc, w, message, wParam, lParam);
}

POINT tipOffset() {
    tooltipPrevProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
        app.tooltipWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(recordTrackPosition)));
    trackedAt = 0;
    SendMessageW(app.listView, WM_MOUSEHOVER, 0, MAKELPARAM(30, 40));
    SendMessageW(app.listView, WM_MOUSELEAVE, 0, 0);
    SetWindowLongPtrW(app.tooltipWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(tooltipPrevProc));
    POINT at{30, 40};
    ClientToScreen(app.listView, &at);
    return {short(LOWORD(trackedAt)) - at.x, short(HIWORD(trackedAt)) - at.y};
}

// The pixel values of the window, given for 96 DPI, all scaled to `dpi`.
void expectScaledTo(UINT dpi) {
    const Look l = lookOfWindow();
    EXPECT_EQ(l.columns[1], MulDiv(80, dpi, 96));
    EXPECT_EQ(l.columns[2], MulDiv(70, dpi, 96));
    EXPECT_EQ(l.statusFontHeight, MulDiv(25, dpi, 96));
    EXPECT_EQ(l.buttonIcon, MulDiv(32, dpi, 96));
    EXPECT_EQ(l.windowIcon, systemMetric(SM_CXICON, dpi));
    EXPECT_EQ(l.tipWidth, MulDiv(600, dpi, 96));
    const POINT offset = tipOffset();
    EXPECT_EQ(offset.x, MulDiv(10, dpi, 96));
    EXPECT_EQ(offset.y, -MulDiv(20, dpi, 96));
}

class DpiTest : public MainWindowTest {};

} // namespace

TEST_F(DpiTest, TheWindowTakesTheDpiOfTheRun) {
    const std::wstring wanted = environment(L"KELVANE_DPI");
    if (!wanted.empty()) {
        EXPECT_EQ(windowDpi(window), UINT(_wtoi(wanted.c_str())));
    }
    EXPECT_EQ(app.dpi, windowDpi(window));
}

TEST_F(DpiTest, EveryPixelValueIsScaled) {
    const UINT dpi = windowDpi(window);
    expectScaledTo(dpi);
    RECT client;
    GetClientRect(app.listView, &client);
    EXPECT_EQ(columnWidth(0),
              client.right - systemMetric(SM_CXVSCROLL, dpi) - MulDiv(160, dpi, 96));
    const LOGFONTW status = fontOf(app.statusLabel);
    EXPECT_STREQ(status.lfFaceName, L"Microsoft Sans Serif");
    EXPECT_EQ(status.lfWeight, FW_SEMIBOLD);
    if (dpi == 96) { // exactly the values given for 96 DPI
        EXPECT_EQ(columnWidth(0), client.right - GetSystemMetrics(SM_CXVSCROLL) - 160);
        EXPECT_EQ(status.lfHeight, 25);
        EXPECT_EQ(lookOfWindow().panelShift, 62);
    }
}

TEST_F(DpiTest, ASavedPositionOffTheScreenIsPulledBackByScaledAmounts) {
    SettingsRecord r;
    r.autoSort = r.clearListAfterJoin = r.rememberWindowPosition = r.useRecycleBin = true;
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    r.windowLeft = width - 10;
    r.windowTop = height - 10;
    const auto bytes = encodeSettingsRecord(r);
    recreateWindow([&] {
        HANDLE h = CreateFileW(settingsFilePath().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               0, nullptr);
        DWORD n;
        WriteFile(h, bytes.data(), DWORD(bytes.size()), &n, nullptr);
        CloseHandle(h);
    });
    // No further back than the whole window needs to be seen.
    const RECT shown = windowRect(window);
    MONITORINFO info{sizeof info};
    GetMonitorInfoW(MonitorFromRect(&shown, MONITOR_DEFAULTTONEAREST), &info);
    EXPECT_EQ(shown.left, std::min<LONG>(width - MulDiv(700, app.dpi, 96),
                                         info.rcWork.right - (shown.right - shown.left)));
    EXPECT_EQ(shown.top, std::min<LONG>(height - MulDiv(450, app.dpi, 96),
                                        info.rcWork.bottom - (shown.bottom - shown.top)));
}

// A DPI change that no drag of the user's brings (the window placed at start on a monitor of
// another DPI) keeps the window on its monitor; during a drag it takes the suggested rectangle.
TEST_F(DpiTest, ADpiChangeOutsideADragKeepsTheWindowOnItsMonitor) {
    const UINT dpi = app.dpi;
    const RECT before = windowRect(window);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromRect(&before, MONITOR_DEFAULTTONEAREST), &info);
    const LONG width = before.right - before.left, height = before.bottom - before.top;
    // Grown from its corner near the bottom right of the work area, past its edges.
    const RECT grown{info.rcWork.right - width / 2, info.rcWork.bottom - height / 2,
                     info.rcWork.right - width / 2 + width * 3 / 2,
                     info.rcWork.bottom - height / 2 + height * 3 / 2};
    for (bool dragging : {true, false}) {
        SCOPED_TRACE(dragging ? "dragged" : "placed");
        if (dragging)
            SendMessageW(window, WM_ENTERSIZEMOVE, 0, 0);
        SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi * 3 / 2, dpi * 3 / 2),
                     reinterpret_cast<LPARAM>(&grown));
        if (dragging)
            SendMessageW(window, WM_EXITSIZEMOVE, 0, 0);
        pumpPending();
        const RECT now = windowRect(window);
        if (dragging) {
            EXPECT_TRUE(now == grown);
        } else {
            EXPECT_EQ(now.right - now.left, grown.right - grown.left);
            EXPECT_LE(now.right, info.rcWork.right);
            EXPECT_LE(now.bottom, info.rcWork.bottom);
            EXPECT_GE(now.left, info.rcWork.left);
            EXPECT_GE(now.top, info.rcWork.top);
        }
        SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                     reinterpret_cast<LPARAM>(&before));
        pumpPending();
    }
}

// Moved to a monitor of another DPI, the window takes the suggested rectangle and lays itself out
// anew; moved back, it is exactly as it was.
TEST_F(DpiTest, ADpiChangeLaysTheWindowOutAnewAndBack) {
    const UINT dpi = app.dpi, other = dpi + dpi / 2;
    const Look before = lookOfWindow();
    RECT suggested = before.window;
    suggested.right = suggested.left + MulDiv(before.window.right - before.window.left, other, dpi);
    suggested.bottom = suggested.top + MulDiv(before.window.bottom - before.window.top, other, dpi);

    // Dragged there: the window may reach past the screen while the drag goes on.
    SendMessageW(window, WM_ENTERSIZEMOVE, 0, 0);
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(other, other),
                 reinterpret_cast<LPARAM>(&suggested));
    SendMessageW(window, WM_EXITSIZEMOVE, 0, 0);
    pumpPending();
    EXPECT_EQ(app.dpi, other);
    EXPECT_TRUE(windowRect(window) == suggested);
    expectScaledTo(other);
    const Look after = lookOfWindow();
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(after.columns[c], MulDiv(before.columns[c], other, dpi)) << c;
    EXPECT_EQ(after.buttonFontHeight, MulDiv(before.buttonFontHeight, other, dpi));
    EXPECT_EQ(after.panelShift, MulDiv(before.panelShift, other, dpi));
    EXPECT_EQ(after.join.left, MulDiv(before.join.left, other, dpi));
    EXPECT_EQ(after.join.bottom, MulDiv(before.join.bottom, other, dpi));
    EXPECT_NE(fontOf(app.statusLabel).lfHeight,
              after.buttonFontHeight); // the status font kept apart

    RECT back = before.window;
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&back));
    pumpPending();
    const Look restored = lookOfWindow();
    EXPECT_TRUE(restored.window == before.window);
    EXPECT_TRUE(restored.join == before.join);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(restored.columns[c], before.columns[c]) << c;
    EXPECT_EQ(restored.buttonFontHeight, before.buttonFontHeight);
    EXPECT_EQ(restored.statusFontHeight, before.statusFontHeight);
    EXPECT_EQ(restored.buttonIcon, before.buttonIcon);
    EXPECT_EQ(restored.panelShift, before.panelShift);
}

namespace {

std::wstring className(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// The width `text` takes in the control's own font, with & marking a mnemonic as the control
// draws it.
int textWidth(HWND control, const std::wstring& text, bool prefixes = true) {
    HDC dc = GetDC(control);
    HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    RECT r{0, 0, 0, 0};
    DrawTextW(dc, text.c_str(), -1, &r, DT_CALCRECT | DT_SINGLELINE | (prefixes ? 0 : DT_NOPREFIX));
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return r.right - r.left;
}

// Where a check box or radio button starts its text: after the box and half a digit's width.
int boxAndGap(HWND control, UINT dpi) {
    HDC dc = GetDC(control);
    HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    INT digit = 0;
    GetCharWidth32W(dc, L'0', L'0', &digit);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return systemMetric(SM_CXMENUCHECK, dpi) + digit / 2;
}

// The room a control leaves for its text, or -1 for a control whose text is not measured (edits
// scroll; icons and progress bars have none).
int roomForText(HWND control, UINT dpi) {
    RECT client;
    GetClientRect(control, &client);
    const std::wstring kind = className(control);
    const LONG style = GetWindowLongW(control, GWL_STYLE);
    if (kind == L"Static")
        return (style & SS_TYPEMASK) == SS_ICON ? -1 : client.right;
    if (kind != L"Button" || (style & (BS_ICON | BS_BITMAP)))
        return -1;
    switch (style & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
    case BS_3STATE:
    case BS_AUTO3STATE:
        return client.right - boxAndGap(control, dpi);
    case BS_GROUPBOX: // the caption sits inside the frame's corners
        return client.right - 2 * scaled(8, dpi);
    default: // push buttons: inside their frame
        return client.right - 2 * systemMetric(SM_CXEDGE, dpi);
    }
}

// One line per control of `window` whose text does not fit, with `extra` texts the control
// shows at other times.
std::vector<std::wstring>
clippedTexts(HWND window, UINT dpi, const std::vector<std::pair<int, std::wstring>>& extra = {}) {
    std::vector<std::wstring> out;
    auto check = [&](HWND control, const std::wstring& text) {
        const int room = roomForText(control, dpi);
        if (room < 0 || text.empty())
            return;
        const int need = textWidth(control, text);
        if (need > room)
            out.push_back(std::to_wstring(GetDlgCtrlID(control)) + L" \"" + text + L"\": " +
                          std::to_wstring(need) + L" > " + std::to_wstring(room));
    };
    for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (c != app.statusLabel && IsWindowVisible(c)) // the status line fits its texts
            // itself (see clippedStatusTexts); a hidden label is read, never drawn
            check(c, windowText(c));
    for (const auto& [id, text] : extra)
        check(GetDlgItem(window, id), text);
    if (HWND list = GetDlgItem(window, IDC_LIST)) {
        HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
        for (int c = 0; c < 3; ++c) {
            const std::wstring heading = w(catalogueText(Section::ListColumn, c));
            const int need =
                textWidth(header, heading, false) + 2 * 3 * systemMetric(SM_CXEDGE, dpi);
            if (need > columnWidth(c))
                out.push_back(L"column " + std::to_wstring(c) + L" \"" + heading + L"\"");
        }
    }
    return out;
}

int cellHeight(HDC dc, HFONT font) {
    const HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    return metrics.tmHeight;
}

// `text` with a number in each %d and a file name of 60 characters in each %s.
std::u16string filledIn(std::u16string_view text) {
    const std::u16string name = u"Holiday video 2026, from the family trip (final cut).mkv.sfv";
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'%' && i + 1 < text.size()) {
            const char16_t kind = text[++i];
            out += kind == u's' ? name : kind == u'd' ? u"999" : std::u16string(1, kind);
        } else {
            out += text[i];
        }
    }
    return out;
}

// One line per `messages` text that the status line does not show whole within its width, in
// its own font or a smaller one no smaller than the dialog font, or shortened other than in its
// middle or where the dialog font's size would have shown it whole.
std::vector<std::wstring> clippedStatusTexts() {
    std::vector<std::wstring> out;
    RECT client;
    GetClientRect(app.statusLabel, &client);
    const HFONT dialogFont =
        reinterpret_cast<HFONT>(SendDlgItemMessageW(mainWindow, IDC_JOIN, WM_GETFONT, 0, 0));
    HDC dc = GetDC(app.statusLabel);
    const int smallest = cellHeight(dc, dialogFont), largest = cellHeight(dc, app.statusFont.get());
    LOGFONTW look{};
    GetObjectW(app.statusFont.get(), sizeof look, &look);
    look.lfHeight = smallest;
    const HFONT smallestFont = CreateFontIndirectW(&look);
    auto widthIn = [&](HFONT font, const std::u16string& text) {
        const HGDIOBJ old = SelectObject(dc, font);
        RECT r{0, 0, 0, 0};
        DrawTextW(dc, wide(text), int(text.size()), &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(dc, old);
        return int(r.right - r.left);
    };
    const CatalogueSection& messages = catalogueSection(Section::Messages);
    for (unsigned key = 0; key < messages.count; ++key) {
        const std::u16string text = filledIn(catalogueText(Section::Messages, key));
        SetWindowTextW(app.statusLabel, wide(text));
        const StatusFit fit = fitStatusText();
        const int width = widthIn(fit.font, fit.shown), height = cellHeight(dc, fit.font);
        std::wstring fault;
        if (fit.whole != text)
            fault = L"not the window's text";
        else if (width > client.right)
            fault = L"shown " + std::to_wstring(width) + L" wide";
        else if (height < smallest || height > largest)
            fault = L"font " + std::to_wstring(height) + L" high";
        else if (widthIn(app.statusFont.get(), text) <= client.right &&
                 fit.font != app.statusFont.get())
            fault = L"fits, but not in the status font";
        else if (fit.shortened() && widthIn(smallestFont, text) <= client.right)
            fault = L"shortened, though the dialog font's size shows it whole";
        else if (fit.shortened()) {
            const size_t cut = fit.shown.find(ellipsis);
            const size_t tail = fit.shown.size() - cut - 1;
            if (cut == std::u16string::npos || text.compare(0, cut, fit.shown, 0, cut) != 0 ||
                text.compare(text.size() - tail, tail, fit.shown, cut + 1, tail) != 0 ||
                cut + 1 < tail || cut > tail + 2)
                fault = L"not shortened in the middle: " + w(fit.shown);
        }
        if (!fault.empty())
            out.push_back(std::to_wstring(key) + L" \"" + w(text) + L"\": " + fault);
    }
    DeleteObject(smallestFont);
    ReleaseDC(app.statusLabel, dc);
    showReady();
    return out;
}

// The name a screen reader gives a control, found as the accessibility layer finds it: a
// button's own text; for an edit, the static text before it in tab order, the search ending at
// a control that starts a group and is a tab stop.
std::wstring accessibleName(HWND control) {
    if (className(control) == L"Button")
        return windowText(control);
    for (HWND c = GetWindow(control, GW_HWNDPREV); c; c = GetWindow(c, GW_HWNDPREV)) {
        if (className(c) == L"Static")
            return windowText(c);
        const LONG style = GetWindowLongW(c, GWL_STYLE);
        if ((style & (WS_GROUP | WS_TABSTOP)) == (WS_GROUP | WS_TABSTOP))
            break;
    }
    return {};
}

// Every button, checkbox and edit of `window` whose name says nothing (empty, or dots).
std::vector<std::wstring> unnamedControls(HWND window) {
    std::vector<std::wstring> out;
    for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        const std::wstring kind = className(c);
        const bool group = (GetWindowLongW(c, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
        if ((kind != L"Button" || group) && kind != L"Edit") // a group box only frames others
            continue;
        const std::wstring name = accessibleName(c);
        bool says = false;
        for (wchar_t ch : name)
            says = says || IsCharAlphaW(ch);
        if (!says)
            out.push_back(std::to_wstring(GetDlgCtrlID(c)) + L" \"" + name + L"\"");
    }
    return out;
}

// Saves what the screen shows of `window` as a 24-bit BMP (the test script makes PNGs of them).
void saveScreenshot(HWND window, const std::wstring& path) {
    RedrawWindow(window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    pumpPending();
    const RECT r = windowRect(window);
    const int width = r.right - r.left, height = r.bottom - r.top;
    BITMAPINFOHEADER info{sizeof info, width, height, 1, 24, BI_RGB};
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                      &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY | CAPTUREBLT);
    GdiFlush();
    const DWORD size = DWORD(((width * 3 + 3) & ~3) * height);
    BITMAPFILEHEADER file{0x4D42, DWORD(sizeof(BITMAPFILEHEADER) + sizeof info + size), 0, 0,
                          DWORD(sizeof(BITMAPFILEHEADER) + sizeof info)};
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n;
    WriteFile(h, &file, sizeof file, &n, nullptr);
    WriteFile(h, &info, sizeof info, &n, nullptr);
    WriteFile(h, bits, size, &n, nullptr);
    CloseHandle(h);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

std::wstring langFolder() {
    const std::wstring exe = modulePath();
    return exe.substr(0, exe.rfind(L'\\') + 1) + L"lang";
}

// The shipped language files (*.lng in KELVANE_LANGUAGES), by name without ".lng".
std::vector<std::wstring> shippedLanguages() {
    std::vector<std::wstring> out;
    const std::wstring folder = environment(L"KELVANE_LANGUAGES");
    if (folder.empty())
        return out;
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((folder + L"\\*.lng").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return out;
    do {
        const std::wstring name = entry.cFileName;
        out.push_back(name.substr(0, name.size() - 4));
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    return out;
}

} // namespace

// Every control's text fits it and every button, checkbox and edit has a name for screen
// readers, in English and in every shipped language, here and in the Settings dialog and the
// about box; each window is kept as a screenshot.
TEST_F(DpiTest, NoTextIsClippedOrUnnamedInAnyLanguage) {
    const UINT dpi = app.dpi;
    const std::wstring shots = environment(L"KELVANE_SCREENSHOTS");
    std::vector<std::wstring> languages{L"English"};
    for (const std::wstring& l : shippedLanguages())
        languages.push_back(l);
    CreateDirectoryW(langFolder().c_str(), nullptr);
    for (const std::wstring& language : languages) {
        SCOPED_TRACE(language);
        const bool shipped = language != L"English";
        const std::wstring copy = langFolder() + L"\\" + language + L".lng";
        if (shipped) {
            ASSERT_TRUE(
                CopyFileW((environment(L"KELVANE_LANGUAGES") + L"\\" + language + L".lng").c_str(),
                          copy.c_str(), FALSE));
            recreateWindow(removeSettingsFiles);
            UINT id = 0;
            for (const LanguageEntry& e : listedLanguages())
                if (e.fileName == language + L".lng")
                    id = e.menuId;
            ASSERT_NE(id, 0u) << "not listed";
            command(id);
        }
        if (menuChecked(IDM_DISABLE_HASH))
            command(
                IDM_DISABLE_HASH); // the hash panel shown, so every control is on the screenshots
        const std::wstring name = L"dpi" + std::to_wstring(dpi) + L"-" + language;
        for (const std::wstring& line :
             clippedTexts(window, dpi, {{IDC_JOIN, w(catalogueText(Section::JoinButton, 0))}}))
            ADD_FAILURE() << "main window: " << line;
        for (const std::wstring& line : clippedStatusTexts())
            ADD_FAILURE() << "status line: messages " << line;
        for (const std::wstring& line : unnamedControls(window))
            ADD_FAILURE() << "main window, no name: " << line;
        if (!shots.empty()) {
            saveScreenshot(window, shots + L"\\" + name + L"-main.bmp");
            // and the status line with a message too long for it
            const std::u16string tooLong =
                filledIn(catalogueText(Section::Messages, msg::VerifiedAgainst));
            showStatus(tooLong.c_str(), colourBlue, false);
            saveScreenshot(window, shots + L"\\" + name + L"-long-status.bmp");
            showReady();
        }

        const std::pair<const wchar_t*, DLGPROC> dialogs[] = {{L"settings", settingsDialogProc},
                                                              {L"about", aboutDialogProc}};
        for (const auto& [dialogName, proc] : dialogs) {
            const int templateId = proc == settingsDialogProc ? IDD_SETTINGS : IDD_ABOUT;
            HWND dialog =
                CreateDialogParamW(app.instance, MAKEINTRESOURCEW(templateId), window, proc, 0);
            ASSERT_NE(dialog, nullptr);
            ShowWindow(dialog, SW_SHOW);
            for (const std::wstring& line : clippedTexts(dialog, windowDpi(dialog)))
                ADD_FAILURE() << dialogName << ": " << line;
            for (const std::wstring& line : unnamedControls(dialog))
                ADD_FAILURE() << dialogName << ", no name: " << line;
            if (!shots.empty())
                saveScreenshot(dialog, shots + L"\\" + name + L"-" + dialogName + L".bmp");
            DestroyWindow(dialog);
            pumpPending();
        }
        if (shipped) {
            command(IDM_ENGLISH);
            destroyWindow();
            DeleteFileW(copy.c_str());
            recreateWindow(removeSettingsFiles);
        }
    }
    RemoveDirectoryW(langFolder().c_str());
}

// The list's tip where the mouse rests on a part, in a shipped language when there is one: it
// stands beside the mouse, no wider than its maximum, and is kept as a screenshot.
TEST_F(DpiTest, TheListTipAtRestStandsBesideTheMouse) {
    const std::wstring shots = environment(L"KELVANE_SCREENSHOTS");
    const std::vector<std::wstring> shipped = shippedLanguages();
    const std::wstring copy = shipped.empty() ? L"" : langFolder() + L"\\" + shipped[0] + L".lng";
    if (!shipped.empty()) {
        CreateDirectoryW(langFolder().c_str(), nullptr);
        ASSERT_TRUE(
            CopyFileW((environment(L"KELVANE_LANGUAGES") + L"\\" + shipped[0] + L".lng").c_str(),
                      copy.c_str(), FALSE));
        recreateWindow(removeSettingsFiles);
        ASSERT_FALSE(listedLanguages().empty());
        command(listedLanguages()[0].menuId);
    }
    TempDir dir;
    addFiles({dir.write(L"t.001", 100), dir.write(L"t.002", 90)});
    RECT item{LVIR_BOUNDS};
    SendMessageW(app.listView, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
    POINT at{item.left + scaled(40, app.dpi), (item.top + item.bottom) / 2};
    SendMessageW(app.listView, WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
    SendMessageW(app.listView, WM_MOUSEHOVER, 0, MAKELPARAM(at.x, at.y));
    pumpPending();
    ASSERT_TRUE(IsWindowVisible(app.tooltipWindow));
    const RECT tipRect = windowRect(app.tooltipWindow);
    ClientToScreen(app.listView, &at);
    EXPECT_LE(std::abs(tipRect.left - at.x), scaled(40, app.dpi));
    EXPECT_LE(std::abs(tipRect.top - at.y), scaled(40, app.dpi));
    EXPECT_LE(tipRect.right - tipRect.left, scaled(tooltipMaxWidth + 40, app.dpi));
    if (!shots.empty())
        saveScreenshot(app.tooltipWindow,
                       shots + L"\\dpi" + std::to_wstring(app.dpi) + L"-list-tip.bmp");
    hideTooltips();
    if (!shipped.empty()) {
        command(IDM_ENGLISH);
        destroyWindow();
        DeleteFileW(copy.c_str());
        RemoveDirectoryW(langFolder().c_str());
        recreateWindow(removeSettingsFiles);
    }
}

// Every font and icon that a DPI change replaces is freed: a window dragged between monitors
// over and over holds no more GDI or USER objects than it began with.
TEST_F(DpiTest, ADpiChangeFreesWhatItReplaces) {
    const UINT dpi = app.dpi, other = dpi * 2;
    const RECT start = windowRect(window);
    const auto heldNow = [&] {
        return std::vector<HANDLE>{
            reinterpret_cast<HANDLE>(SendMessageW(app.statusLabel, WM_GETFONT, 0, 0)),
            reinterpret_cast<HANDLE>(SendMessageW(GetDlgItem(window, IDC_JOIN), WM_GETFONT, 0, 0)),
            reinterpret_cast<HANDLE>(
                SendDlgItemMessageW(window, IDC_SORT, BM_GETIMAGE, IMAGE_ICON, 0)),
            reinterpret_cast<HANDLE>(SendMessageW(window, WM_GETICON, ICON_BIG, 0))};
    };
    const auto change = [&](UINT to) {
        RECT suggested = start;
        SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(to, to),
                     reinterpret_cast<LPARAM>(&suggested));
        pumpPending();
    };
    const std::vector<HANDLE> first = heldNow();
    change(other);
    const std::vector<HANDLE> atOther = heldNow();
    change(dpi);
    // Only the template's own font comes back; the rest were made anew and the old ones freed.
    EXPECT_EQ(GetObjectType(atOther[0]), 0u);
    EXPECT_EQ(GetObjectType(atOther[1]), 0u);
    ICONINFO info{};
    for (int i : {2, 3}) {
        EXPECT_FALSE(GetIconInfo(static_cast<HICON>(atOther[i]), &info)) << i;
        EXPECT_FALSE(GetIconInfo(static_cast<HICON>(first[i]), &info)) << i;
    }
    EXPECT_EQ(GetObjectType(first[0]), 0u);
    const DWORD gdi = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS),
                user = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    for (int round = 0; round < 5; ++round) {
        change(other);
        change(dpi);
    }
    EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), gdi);
    EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS), user);
}
