// The about box, the web links and the centring of dialogs over the main window.
#pragma once

#include "app/web_addresses.h"

#include <windows.h>

void openAboutBox();
// The status font was remade: an open about box shows its product name in the new one.
void aboutBoxFontChanged(HFONT font);
void openAddress(const char* address);
void centreOver(HWND dialog);
// The left or top edge that centres a span of `inner` over [outerStart, outerEnd).
int centredEdge(int outerStart, int outerEnd, int inner);
INT_PTR CALLBACK aboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
