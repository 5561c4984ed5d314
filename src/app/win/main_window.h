// The main window: its set-up, message routing, closing, and the message loop.
#pragma once

#include <windows.h>

int runApplication(HINSTANCE instance);
// Creates the main window from its template (the set-up runs inside).
HWND createMainWindow(HINSTANCE instance);
INT_PTR CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
// One pass of the message loop for a message taken from the queue.
void dispatchLoopMessage(MSG& msg);
// Waits for a handle while still carrying out messages, since the worker may be inside a
// SendMessageW to this thread.
void waitPumping(HANDLE handle);
