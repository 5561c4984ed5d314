#include "ui/win/status_line.h"

#include "base/win/wide.h"
#include "i18n/catalogue.h"
#include "ui/status_fit.h"
#include "ui/win/app_state.h"
#include "ui/win/ui_thread.h"

#include <algorithm>
#include <climits>

namespace {

// Laid out as a static control with SS_CENTERIMAGE lays out its text, but with an ampersand
// drawn as it stands: a message that names a file shows the name as it is.
constexpr UINT statusTextFormat = DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX;

// The idle text: "Joining..." while a join runs, else "Ready".
const char16_t* idleText() {
    return catalogueText(Section::Messages, app.joinBusy ? msg::Joining : msg::Ready);
}

int textWidth(HDC dc, HFONT font, std::u16string_view text) {
    const HGDIOBJ old = SelectObject(dc, font);
    RECT r{0, 0, 0, 0};
    DrawTextW(dc, wide(text.data()), static_cast<int>(text.size()), &r,
              statusTextFormat | DT_CALCRECT);
    SelectObject(dc, old);
    return r.right - r.left;
}

// The height of the dialog font's character cells, the least the status font shrinks to.
int dialogFontHeight(HDC dc) {
    const HFONT font = app.dialogFont
                           ? app.dialogFont.get()
                           : reinterpret_cast<HFONT>(SendMessageW(mainWindow, WM_GETFONT, 0, 0));
    const HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    return metrics.tmHeight;
}

std::u16string tooltipText;

} // namespace

bool onDrawStatusLabel(const DRAWITEMSTRUCT& item) {
    if (item.hwndItem != app.statusLabel)
        return false;
    // The colours are the ones the static control itself would ask for.
    const HDC dc = item.hDC;
    RECT area = item.rcItem;
    auto brush = reinterpret_cast<HBRUSH>(onCtlColorStatic(dc, item.hwndItem));
    FillRect(dc, &area, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
    const StatusFit fit = fitStatusText();
    const HGDIOBJ old = fit.font ? SelectObject(dc, fit.font) : nullptr;
    DrawTextW(dc, wide(fit.shown), static_cast<int>(fit.shown.size()), &area, statusTextFormat);
    if (old)
        SelectObject(dc, old);
    return true;
}

StatusFit fitStatusText() {
    StatusFit fit;
    fit.font = app.statusFont.get();
    fit.whole = controlText(app.statusLabel);
    fit.shown = fit.whole;
    LOGFONTW look{};
    const WindowDc dc(app.statusLabel);
    if (!dc.get() || !app.statusFont || !GetObjectW(app.statusFont.get(), sizeof look, &look))
        return fit;
    RECT client;
    GetClientRect(app.statusLabel, &client);
    const int room = client.right, largest = look.lfHeight;
    const FontFit size = fitFontHeight(
        largest, std::min(dialogFontHeight(dc.get()), largest), room, [&](int height) {
            if (height == largest)
                return textWidth(dc.get(), app.statusFont.get(), fit.whole);
            look.lfHeight = height;
            const GdiFont font(CreateFontIndirectW(&look));
            return font ? textWidth(dc.get(), font.get(), fit.whole) : INT_MAX;
        });
    bool fits = size.fits;
    if (size.height != largest) {
        look.lfHeight = size.height;
        fit.smaller.reset(CreateFontIndirectW(&look));
        if (fit.smaller)
            fit.font = fit.smaller.get();
        else
            fits = false; // shortened to fit the status font instead
    }
    if (!fits)
        fit.shown = shortenInMiddle(fit.whole, room, [&](std::u16string_view text) {
            return textWidth(dc.get(), fit.font, text);
        });
    return fit;
}

namespace {

// The tooltip breaks its lines at its maximum width only between words: a long path would make
// it as wide as the screen, cut at its edge. A word wider than that is broken here, after the
// last backslash that fits, or where the width ends.
std::u16string wrappedForTip(const std::u16string& text) {
    const int maxWidth = int(SendMessageW(app.tooltipWindow, TTM_GETMAXTIPWIDTH, 0, 0));
    const WindowDc dc(app.tooltipWindow);
    if (maxWidth <= 0 || !dc.get())
        return text;
    auto font = reinterpret_cast<HFONT>(SendMessageW(app.tooltipWindow, WM_GETFONT, 0, 0));
    const HGDIOBJ old = SelectObject(dc.get(), font ? font : GetStockObject(DEFAULT_GUI_FONT));
    // How much of `word` fits the width; all of it when it cannot be measured.
    const auto fitting = [&](std::u16string_view word) {
        int fit = 0;
        SIZE size;
        if (!GetTextExtentExPointW(dc.get(), wide(word.data()), int(word.size()), maxWidth, &fit,
                                   nullptr, &size))
            return word.size();
        return std::max<size_t>(size_t(fit), 1);
    };
    std::u16string wrapped;
    size_t start = 0;
    while (start < text.size()) {
        const size_t space = std::min(text.find(u' ', start), text.size());
        std::u16string_view word(text.data() + start, space - start);
        while (!word.empty()) {
            size_t end = fitting(word);
            if (end < word.size()) {
                const size_t slash = word.substr(0, end).rfind(u'\\');
                if (slash != std::u16string_view::npos && slash > 0)
                    end = slash + 1;
            }
            wrapped += word.substr(0, end);
            word.remove_prefix(end);
            if (!word.empty())
                wrapped += u"\r\n";
        }
        if (space < text.size())
            wrapped += u' ';
        start = space + 1;
    }
    SelectObject(dc.get(), old);
    return wrapped;
}

} // namespace

const char16_t* statusTooltipText() {
    StatusFit fit = fitStatusText();
    if (!fit.shortened())
        return nullptr;
    // The tooltip reads the text after this returns.
    tooltipText = wrappedForTip(fit.whole);
    return tooltipText.c_str();
}

void showStatus(const char16_t* text, COLORREF colour, bool transient) {
    if (!mainWindow)
        return;
    if (!onUiThread()) {
        // The timer belongs to the main window, so the UI thread shows the message; the call
        // waits, which keeps the text alive until it has been copied.
        runOnUiThread([&] { showStatus(text, colour, transient); });
        return;
    }
    if (transient) {
        app.statusCountdown = 5;
        app.stickyStatus = false;
    } else {
        KillTimer(mainWindow, statusTimerId);
        app.statusTimer = 0;
        app.stickyStatus = true;
    }
    app.statusColour = colour;
    ++app.statusMessages;
    SetWindowTextW(app.statusLabel, wide(text));
    if (transient && app.statusTimer == 0)
        app.statusTimer = SetTimer(mainWindow, statusTimerId, 500, nullptr);
}

void showReady() {
    if (!onUiThread()) {
        runOnUiThread([] { showReady(); });
        return;
    }
    showStatus(catalogueText(Section::Messages, msg::Ready), colourIdleText, false);
    app.stickyStatus = false;
}

bool refuseWhileJoining() {
    if (!app.joinBusy)
        return false;
    showStatus(catalogueText(Section::Messages, msg::JoinInProgress), colourRed, true);
    return true;
}

bool refuseClickWhileJoining(int checkboxId) {
    if (!refuseWhileJoining())
        return false;
    CheckDlgButton(mainWindow, checkboxId, isChecked(checkboxId) ? BST_UNCHECKED : BST_CHECKED);
    return true;
}

void onStatusTimer() {
    if (--app.statusCountdown != 0)
        return;
    KillTimer(mainWindow, statusTimerId);
    app.statusTimer = 0;
    app.statusColour = colourIdleText;
    SetWindowTextW(app.statusLabel, wide(idleText()));
}

namespace {

bool highContrast() {
    HIGHCONTRASTW scheme{};
    scheme.cbSize = sizeof scheme;
    return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof scheme, &scheme, 0) &&
           (scheme.dwFlags & HCF_HIGHCONTRASTON);
}

// The colours the user chose: the idle text always, and every text in a high-contrast scheme,
// where red or blue could vanish on its background.
COLORREF drawnColour(COLORREF colour) {
    return colour == colourIdleText || highContrast() ? GetSysColor(COLOR_BTNTEXT) : colour;
}

} // namespace

INT_PTR onCtlColorStatic(HDC dc, HWND control) {
    if (control != app.statusLabel)
        return FALSE;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, drawnColour(app.statusColour));
    return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
}
