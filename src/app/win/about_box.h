// The about box and the web links.
#pragma once

#include "app/web_addresses.h"

#include <windows.h>

void openAboutBox();
// The status font was remade: an open about box shows its product name in the new one.
void aboutBoxFontChanged(HFONT font);
void openAddress(const char* address);
INT_PTR CALLBACK aboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
