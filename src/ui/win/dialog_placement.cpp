#include "ui/win/dialog_placement.h"

#include "ui/win/app_state.h"

int centredEdge(int outerStart, int outerEnd, int inner) {
    return outerStart + ((outerEnd - outerStart) - inner) / 2;
}

// In screen coordinates, which SetWindowPos takes: the normal position of GetWindowPlacement
// is relative to the work area and puts the dialog off by a taskbar at the top or left.
void centreOver(HWND dialog) {
    RECT m, d;
    if (!GetWindowRect(mainWindow, &m) || !GetWindowRect(dialog, &d))
        return;
    SetWindowPos(dialog, nullptr, centredEdge(m.left, m.right, d.right - d.left),
                 centredEdge(m.top, m.bottom, d.bottom - d.top), 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}
