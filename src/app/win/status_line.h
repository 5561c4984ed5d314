// The status line: transient and sticky messages and the idle text.
#pragma once

#include <windows.h>

// May be called from the join worker: the message is then handed to the UI thread.
void showStatus(const char16_t* text, COLORREF colour, bool transient);
void showReady();
// The refusal of a command while a join runs: shows the message and returns true.
bool refuseWhileJoining();

void onStatusTimer();
INT_PTR onCtlColorStatic(HDC dc, HWND control);
