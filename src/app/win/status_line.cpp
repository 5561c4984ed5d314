#include "app/win/status_line.h"

#include "app/win/app_state.h"
#include "app/win/ui_thread.h"
#include "app/win/wide.h"
#include "i18n/catalogue.h"

namespace {

// The idle text: "Joining..." while a join runs, else "Ready".
const char16_t* idleText() {
    return catalogueText(Section::Messages, app.joinBusy ? msg::Joining : msg::Ready);
}

} // namespace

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
        KillTimer(mainWindow, 1);
        app.statusTimer = 0;
        app.stickyStatus = true;
    }
    app.statusColour = colour;
    SetWindowTextW(app.statusLabel, wide(text));
    if (transient && app.statusTimer == 0)
        app.statusTimer = SetTimer(mainWindow, 1, 500, nullptr);
}

void showReady() {
    if (!onUiThread()) {
        runOnUiThread([] { showReady(); });
        return;
    }
    showStatus(catalogueText(Section::Messages, msg::Ready), colourBlack, false);
    app.stickyStatus = false;
}

bool refuseWhileJoining() {
    if (!app.joinBusy)
        return false;
    showStatus(catalogueText(Section::Messages, msg::JoinInProgress), colourRed, true);
    return true;
}

void onStatusTimer() {
    if (--app.statusCountdown != 0)
        return;
    KillTimer(mainWindow, 1);
    app.statusTimer = 0;
    app.statusColour = colourBlack;
    SetWindowTextW(app.statusLabel, wide(idleText()));
}

INT_PTR onCtlColorStatic(HDC dc, HWND control) {
    if (control != app.statusLabel)
        return FALSE;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, app.statusColour);
    return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
}
