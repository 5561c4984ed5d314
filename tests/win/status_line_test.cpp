#include "win_test_support.h"

#include "base/win/wide.h"
#include "i18n/catalogue.h"
#include "res/resource.h"
#include "ui/win/status_line.h"

#include <commctrl.h>

#include <algorithm>
#include <thread>

namespace {
void tick(HWND window) {
    SendMessageW(window, WM_TIMER, 1, 0);
}
} // namespace

TEST_F(MainWindowTest, TransientMessageCountsDownToReady) {
    showStatus(u"first", colourRed, true);
    const UINT_PTR timer = app.statusTimer;
    EXPECT_NE(timer, 0u);
    for (int i = 0; i < 3; ++i)
        tick(window);
    showStatus(u"second", colourBlue, true); // one timer, countdown restarted
    EXPECT_EQ(app.statusTimer, timer);
    EXPECT_EQ(app.statusCountdown, 5);
    EXPECT_EQ(statusText(), L"second");
    EXPECT_EQ(app.statusColour, colourBlue);
    for (int i = 0; i < 4; ++i)
        tick(window);
    EXPECT_EQ(statusText(), L"second");
    tick(window);
    EXPECT_EQ(statusText(), L"Ready");
    EXPECT_EQ(app.statusColour, colourIdleText);
    EXPECT_EQ(app.statusTimer, 0u);
}

// The idle text takes the colour the user chose for text (light on dark in High Contrast
// Black); the coloured messages keep theirs.
TEST_F(MainWindowTest, TheIdleTextIsDrawnInTheSystemsTextColour) {
    const int element = COLOR_BTNTEXT;
    const COLORREF before = GetSysColor(element), light = RGB(250, 250, 240);
    ASSERT_TRUE(SetSysColors(1, &element, &light));
    const auto drawn = [&] {
        HDC dc = CreateCompatibleDC(nullptr);
        SendMessageW(window, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                     reinterpret_cast<LPARAM>(app.statusLabel));
        const COLORREF colour = GetTextColor(dc);
        DeleteDC(dc);
        return colour;
    };
    showReady();
    const COLORREF idle = drawn();
    showStatus(u"error", colourRed, false);
    const COLORREF red = drawn();
    showReady();
    SetSysColors(1, &element, &before);
    EXPECT_EQ(idle, light);
    EXPECT_EQ(red, colourRed);
}

TEST_F(MainWindowTest, StickyMessageStaysUntilShowReady) {
    showStatus(u"done", colourBlue, false);
    EXPECT_TRUE(app.stickyStatus);
    EXPECT_EQ(app.statusTimer, 0u);
    for (int i = 0; i < 10; ++i)
        tick(window);
    EXPECT_EQ(statusText(), L"done");
    showReady();
    EXPECT_EQ(statusText(), L"Ready");
    EXPECT_FALSE(app.stickyStatus);
    EXPECT_EQ(app.statusColour, colourIdleText);

    showStatus(u"sticky", colourBlue, false);
    showStatus(u"transient", colourRed, true); // ends the sticky state
    EXPECT_FALSE(app.stickyStatus);
    EXPECT_NE(app.statusTimer, 0u);
}

TEST_F(MainWindowTest, CountdownEndsOnJoiningWhileAJoinRuns) {
    showStatus(u"x", colourRed, true);
    app.joinBusy = true;
    for (int i = 0; i < 5; ++i)
        tick(window);
    app.joinBusy = false;
    EXPECT_EQ(statusText(), L"Joining...");
    EXPECT_EQ(app.statusColour, colourIdleText);
}

TEST_F(MainWindowTest, MessagesFromAnotherThreadBehaveTheSame) {
    // Pumped only until the message shows: a worker slow to run on past it would let the
    // window's countdown tick.
    std::thread worker([] { showStatus(u"from the worker", colourRed, true); });
    EXPECT_TRUE(pumpUntil([&] { return statusText() == L"from the worker"; }));
    worker.join(); // it sends nothing more
    EXPECT_EQ(statusText(), L"from the worker");
    EXPECT_EQ(app.statusColour, colourRed);
    EXPECT_NE(app.statusTimer, 0u);
    EXPECT_EQ(app.statusCountdown, 5);
}

TEST_F(MainWindowTest, StatusLineColourIsPainted) {
    showStatus(u"x", colourRed, true);
    HDC dc = GetDC(app.statusLabel);
    const INT_PTR brush = SendMessageW(window, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                       reinterpret_cast<LPARAM>(app.statusLabel));
    EXPECT_EQ(GetTextColor(dc), colourRed);
    EXPECT_EQ(brush, reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE)));
    ReleaseDC(app.statusLabel, dc);
}

namespace {
// The tooltip's text over the status line, asked as the tooltip asks for it.
std::wstring statusTip(HWND window) {
    NMTTDISPINFOW info{};
    info.hdr.hwndFrom = app.tooltipWindow;
    info.hdr.idFrom = reinterpret_cast<UINT_PTR>(app.statusLabel);
    info.hdr.code = TTN_GETDISPINFOW;
    info.uFlags = TTF_IDISHWND;
    SendMessageW(window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    return info.lpszText ? info.lpszText : info.szText;
}

int fontHeight(HFONT font) {
    LOGFONTW look{};
    GetObjectW(font, sizeof look, &look);
    return look.lfHeight;
}
} // namespace

// A text that fits keeps the status font; one a little too wide is drawn smaller, whole; one
// that fits at no size is shortened in the middle, whole in the window text and the tooltip.
TEST_F(MainWindowTest, StatusLineFitsItsTextAndTipsTheWholeOfIt) {
    showStatus(catalogueText(Section::Messages, msg::JoinedSuccessfully), colourBlue, true);
    StatusFit fit = fitStatusText();
    EXPECT_EQ(fit.font, app.statusFont.get());
    EXPECT_FALSE(fit.shortened());
    EXPECT_EQ(statusTip(window), L"Status");

    showStatus(catalogueText(Section::Messages, msg::CannotCreateOutput), colourRed, true);
    fit = fitStatusText();
    EXPECT_NE(fit.font, app.statusFont.get());
    EXPECT_LT(fontHeight(fit.font), fontHeight(app.statusFont.get()));
    EXPECT_FALSE(fit.shortened());
    EXPECT_EQ(statusTip(window), L"Status");

    const std::u16string whole =
        u"Files joined and verified against a & b, the " + std::u16string(80, u'x') + u".sfv.";
    showStatus(whole.c_str(), colourBlue, false);
    fit = fitStatusText();
    EXPECT_TRUE(fit.shortened());
    EXPECT_EQ(fit.shown.substr(0, 20), u"Files joined and ver");
    EXPECT_EQ(fit.shown.substr(fit.shown.size() - 6), u"x.sfv.");
    EXPECT_EQ(statusText(), w(whole));
    EXPECT_EQ(statusTip(window), w(whole));
    showReady();
    EXPECT_EQ(statusTip(window), L"Status");
}

// A long name without spaces would make the tip as wide as the screen: it is broken into pieces
// no wider than the tip's maximum width (the tip breaks lines at spaces itself), and nothing of
// it is lost.
TEST_F(MainWindowTest, TheStatusTipOfALongNameWraps) {
    std::u16string whole = u"Not verified: C:\\";
    for (int i = 0; i < 12; ++i)
        whole += std::u16string(30, char16_t(u'a' + i)) + (i % 3 ? u"" : u"\\");
    whole += u".sfv could not be read!";
    showStatus(whole.c_str(), colourRed, false);
    const std::wstring tip = statusTip(window);
    showReady();
    std::wstring joined;
    const int maxWidth = int(SendMessageW(app.tooltipWindow, TTM_GETMAXTIPWIDTH, 0, 0));
    ASSERT_GT(maxWidth, 0);
    HDC dc = GetDC(app.tooltipWindow);
    auto font = reinterpret_cast<HFONT>(SendMessageW(app.tooltipWindow, WM_GETFONT, 0, 0));
    HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
    int lines = 0;
    for (size_t start = 0; start <= tip.size(); ++lines) {
        size_t end = tip.find(L"\r\n", start);
        if (end == std::wstring::npos)
            end = tip.size();
        const std::wstring line = tip.substr(start, end - start);
        for (size_t word = 0; word <= line.size();) {
            const size_t space = std::min(line.find(L' ', word), line.size());
            SIZE size{};
            GetTextExtentPoint32W(dc, line.c_str() + word, int(space - word), &size);
            EXPECT_LE(size.cx, maxWidth) << line.substr(word, space - word);
            word = space + 1;
        }
        joined += line;
        start = end + 2;
    }
    SelectObject(dc, old);
    ReleaseDC(app.tooltipWindow, dc);
    EXPECT_GT(lines, 1);
    EXPECT_EQ(joined, w(whole));
}

namespace {
// The rows and the rightmost column of the label that hold ink, as the screen shows it.
struct Ink {
    int rows = 0;
    int right = -1;
};
Ink inkOfStatusLabel() {
    RedrawWindow(app.statusLabel, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    RECT client;
    GetClientRect(app.statusLabel, &client);
    const int width = client.right, height = client.bottom;
    BITMAPINFOHEADER info{sizeof info, width, -height, 1, 32, BI_RGB};
    void* bits = nullptr;
    HDC label = GetDC(app.statusLabel);
    HDC memory = CreateCompatibleDC(label);
    HBITMAP bitmap = CreateDIBSection(label, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                      &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, label, 0, 0, SRCCOPY);
    GdiFlush();
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const DWORD background = (GetRValue(face) << 16) | (GetGValue(face) << 8) | GetBValue(face);
    Ink ink;
    for (int y = 0; y < height; ++y) {
        bool inked = false;
        for (int x = 0; x < width; ++x)
            if ((static_cast<const DWORD*>(bits)[y * width + x] & 0xFFFFFF) != background) {
                inked = true;
                ink.right = std::max(ink.right, x);
            }
        ink.rows += inked;
    }
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(app.statusLabel, label);
    return ink;
}
} // namespace

// What the label draws: a text that fits in the status font, taller than the dialog font; a
// text that fits at no size in letters no taller than the dialog font's, across the label.
TEST_F(MainWindowTest, StatusLabelDrawsTheFittedText) {
    HDC dc = GetDC(app.statusLabel);
    HGDIOBJ old = SelectObject(
        dc, reinterpret_cast<HFONT>(SendDlgItemMessageW(window, IDC_JOIN, WM_GETFONT, 0, 0)));
    TEXTMETRICW dialogFont{};
    GetTextMetricsW(dc, &dialogFont);
    SelectObject(dc, old);
    ReleaseDC(app.statusLabel, dc);
    RECT client;
    GetClientRect(app.statusLabel, &client);

    showStatus(u"Files added: 12", colourBlue, false);
    EXPECT_GT(inkOfStatusLabel().rows, dialogFont.tmHeight);

    showStatus(
        (u"Files joined and verified against " + std::u16string(90, u'x') + u".sfv.").c_str(),
        colourBlue, false);
    const Ink ink = inkOfStatusLabel();
    EXPECT_GT(ink.rows, 0);
    EXPECT_LE(ink.rows, dialogFont.tmHeight);
    EXPECT_GT(ink.right, client.right * 9 / 10);
    showReady();
}
