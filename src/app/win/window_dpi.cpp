/*
 * Refits the main window to a new DPI and makes the icons and fonts it shows. onDpiChanged leads:
 * it stores the DPI in `app.dpi`, which applyDpiIcons and applyStatusFont read, then scales
 * controls and columns by the ratio of new to old. Handles made here are held in `app`, and a held
 * one is replaced only after the windows have been given its successor.
 */
#include "app/win/window_dpi.h"

#include "app/win/about_box.h"
#include "app/win/commands.h"
#include "parts/win/list_view.h"
#include "res/resource.h"
#include "ui/win/app_state.h"
#include "ui/win/dialog_placement.h"
#include "ui/win/dpi.h"

#include <commctrl.h>

#include <vector>

namespace {

constexpr int buttonIconPixels = 32;
constexpr int statusFontHeight = 25;

HICON loadIcon(int id, int size) {
    // Without LR_SHARED each call makes an icon of its own, which must be kept for as long as a
    // window shows it.
    return static_cast<HICON>(
        LoadImageW(app.instance, MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
}

HFONT createStatusFont(UINT dpi) {
    LOGFONTW font{};
    // A positive height asks for the cell height, a negative one would ask for the character
    // height.
    font.lfHeight = scaled(statusFontHeight, dpi);
    font.lfWeight = FW_SEMIBOLD;
    font.lfOutPrecision = OUT_STRING_PRECIS;
    font.lfClipPrecision = CLIP_STROKE_PRECIS;
    font.lfQuality = ANTIALIASED_QUALITY;
    lstrcpynW(font.lfFaceName, L"Microsoft Sans Serif", LF_FACESIZE);
    return CreateFontIndirectW(&font);
}

struct ControlRect {
    HWND control;
    RECT rect; // in the main window's client coordinates
};

std::vector<ControlRect> controlRects() {
    std::vector<ControlRect> out;
    for (HWND c = GetWindow(mainWindow, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        RECT r;
        if (!GetWindowRect(c, &r))
            continue;
        MapWindowPoints(nullptr, mainWindow, reinterpret_cast<POINT*>(&r), 2);
        out.push_back({c, r});
    }
    return out;
}

// Every control keeps its place in proportion, edge by edge, so neighbours stay neighbours.
void scaleControls(const std::vector<ControlRect>& controls, UINT from, UINT to) {
    auto at = [&](LONG v) { return MulDiv(v, static_cast<int>(to), static_cast<int>(from)); };
    for (const ControlRect& c : controls) {
        // Sizes come from scaled edges: from 96 to 144 DPI, edges 11 and 22 become 17 and 33,
        // giving width 16. Scaling the width itself would give 17 and overlap a neighbour that
        // starts at 22.
        const int left = at(c.rect.left), top = at(c.rect.top);
        SetWindowPos(c.control, nullptr, left, top, at(c.rect.right) - left,
                     at(c.rect.bottom) - top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// The controls that show the template's font get it remade for the new DPI.
void applyDialogFont(UINT dpi) {
    const auto templateFont = reinterpret_cast<HFONT>(SendMessageW(mainWindow, WM_GETFONT, 0, 0));
    if (!templateFont)
        return;
    // The font the controls show now; controls with another font, such as the status line, do not
    // match it and are skipped below.
    HFONT previous = app.dialogFont ? app.dialogFont.get() : templateFont;
    HFONT font = templateFont;
    if (dpi != app.templateDpi) {
        LOGFONTW look{};
        if (!GetObjectW(templateFont, sizeof look, &look))
            return;
        // Counted from the template's height, not the last font's, so rounding does not build up
        // over repeated changes: -12 at 96 DPI gives -18 at 144, then -15 at 120.
        look.lfHeight =
            MulDiv(look.lfHeight, static_cast<int>(dpi), static_cast<int>(app.templateDpi));
        font = CreateFontIndirectW(&look);
        if (!font)
            return;
    }
    for (HWND c = GetWindow(mainWindow, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (reinterpret_cast<HFONT>(SendMessageW(c, WM_GETFONT, 0, 0)) == previous)
            SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    // The template's font is not made here, so it is not held: back at the template's DPI the
    // holder is left empty.
    app.dialogFont.reset(font == templateFont ? nullptr : font);
}

void scaleColumns(UINT from, UINT to) {
    for (int column = 0; column < 3; ++column) {
        // The current width is read back, so a column the user has resized keeps its proportion.
        const int width =
            static_cast<int>(SendMessageW(app.listView, LVM_GETCOLUMNWIDTH, column, 0));
        SendMessageW(app.listView, LVM_SETCOLUMNWIDTH, column,
                     MulDiv(width, static_cast<int>(to), static_cast<int>(from)));
    }
}

} // namespace

void applyDpiIcons() {
    const int ids[3][2] = {{IDC_SORT, IDI_SORT}, {IDC_MOVE_UP, IDI_UP}, {IDC_MOVE_DOWN, IDI_DOWN}};
    const int size = scaled(buttonIconPixels, app.dpi);
    for (int i = 0; i < 3; ++i) {
        HICON icon = loadIcon(ids[i][1], size);
        SendDlgItemMessageW(mainWindow, ids[i][0], BM_SETIMAGE, IMAGE_ICON,
                            reinterpret_cast<LPARAM>(icon));
        app.buttonIcons[i].reset(icon);
    }
    // One icon for both: the system shrinks it for the caption, as it always has.
    HICON icon = loadIcon(IDI_APP, systemMetric(SM_CXICON, app.dpi));
    SendMessageW(mainWindow, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    SendMessageW(mainWindow, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    app.appIcon.reset(icon);
}

void applyStatusFont() {
    HFONT font = createStatusFont(app.dpi);
    SendMessageW(app.statusLabel, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    // An open about box must also get the new font before the old one is replaced.
    aboutBoxFontChanged(font);
    app.statusFont.reset(font);
}

void onDpiChanged(UINT dpi, const RECT& suggested) {
    const UINT old = app.dpi;
    if (dpi == 0)
        return;
    app.dpi = dpi;
    // Measured before the window is resized, so that scaling starts from the old layout.
    const std::vector<ControlRect> controls = controlRects();
    SetWindowPos(mainWindow, nullptr, suggested.left, suggested.top,
                 suggested.right - suggested.left, suggested.bottom - suggested.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // A window placed at start on a monitor of another DPI grows or shrinks from its corner and
    // may then reach past the monitor; one the user drags is left where the drag takes it.
    if (!app.userMovingWindow)
        keepOnAMonitor(mainWindow);
    if (dpi == old)
        return;
    scaleControls(controls, old, dpi);
    applyDialogFont(dpi);
    applyStatusFont();
    applyDpiIcons();
    scaleColumns(old, dpi);
    // Tooltips are set up after the first paint, so a DPI change may come before they exist.
    if (app.tooltipWindow)
        SendMessageW(app.tooltipWindow, TTM_SETMAXTIPWIDTH, 0, scaled(tooltipMaxWidth, dpi));
    rescaleHashPanel();
}
