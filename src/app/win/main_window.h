// The main window: its set-up, message routing, closing, and the message loop.
#pragma once

#include <windows.h>

// `commandLine` is the whole command line, the program's own path first.
int runApplication(HINSTANCE instance, const wchar_t* commandLine);
// Creates the main window from its template (the set-up runs inside and takes in the parts
// named on `commandLine`).
HWND createMainWindow(HINSTANCE instance, const wchar_t* commandLine);
// What the window's first paint does not need, set up once it has been painted: the tooltips.
// Does nothing once done.
void finishStart();
INT_PTR CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
// One pass of the message loop for a message taken from the queue.
void dispatchLoopMessage(MSG& msg);
