#include "ui/win/dialog_placement.h"

#include "settings/window_position.h"
#include "ui/win/app_state.h"

namespace {

ScreenArea areaOf(const RECT& r) {
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

} // namespace

int centredEdge(int outerStart, int outerEnd, int inner) {
    return outerStart + ((outerEnd - outerStart) - inner) / 2;
}

// In screen coordinates, which SetWindowPos takes: the normal position of GetWindowPlacement
// is relative to the work area and puts the dialog off by a taskbar at the top or left.
void centreOver(HWND dialog) {
    RECT m, d;
    if (!GetWindowRect(mainWindow, &m) || !GetWindowRect(dialog, &d))
        return;
    const int width = d.right - d.left, height = d.bottom - d.top;
    const int left = centredEdge(m.left, m.right, width),
              top = centredEdge(m.top, m.bottom, height);
    SetWindowPos(dialog, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // Partly off the screen it stays, like the main window; but over a main window dragged
    // nearly off it, the dialog would stand beyond every monitor, out of reach, while the main
    // window waits for its answer.
    const RECT centred{left, top, left + width, top + height};
    if (!MonitorFromRect(&centred, MONITOR_DEFAULTTONULL))
        keepOnAMonitor(dialog);
}

void keepOnAMonitor(HWND window) {
    RECT r;
    if (!GetWindowRect(window, &r))
        return;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), &monitor))
        return;
    const WindowSpot spot = keepInside(areaOf(r), areaOf(monitor.rcWork));
    if (spot.x != r.left || spot.y != r.top)
        SetWindowPos(window, nullptr, spot.x, spot.y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
