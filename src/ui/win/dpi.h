// The DPI of a window and the pixel values given for 96 DPI scaled to it. The calls that know a
// window's own DPI came with Windows 10 and are looked up at run time; before them every window
// has the system DPI.
#pragma once

#include <windows.h>

inline constexpr UINT baseDpi = 96;

UINT windowDpi(HWND window);
// A length given in pixels at 96 DPI, at `dpi`.
int scaled(int pixels, UINT dpi);
// GetSystemMetrics for a window at `dpi`.
int systemMetric(int index, UINT dpi);
// The main window lays itself out anew when its DPI changes; the dialog manager of Windows 10
// must not do it a second time.
void keepDialogManagerFromScaling(HWND dialog);
