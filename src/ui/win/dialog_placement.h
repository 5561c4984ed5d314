// The centring of dialogs over the main window.
#pragma once

#include <windows.h>

void centreOver(HWND dialog);
// The left or top edge that centres a span of `inner` over [outerStart, outerEnd).
int centredEdge(int outerStart, int outerEnd, int inner);
