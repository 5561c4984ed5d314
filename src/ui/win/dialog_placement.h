// Where the program's windows stand: dialogs centred over the main window, and windows kept on
// a monitor.
#pragma once

#include <windows.h>

void centreOver(HWND dialog);
// The left or top edge that centres a span of `inner` over [outerStart, outerEnd).
int centredEdge(int outerStart, int outerEnd, int inner);
// Moves a window that is not wholly inside the work area of its nearest monitor (one since
// unplugged, a position no screen has, a title bar above the top edge) fully into it.
void keepOnAMonitor(HWND window);
