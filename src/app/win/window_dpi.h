// The main window's pieces that are sized for its DPI (icons, the status font), and its new
// layout when the DPI changes.
#pragma once

#include <windows.h>

// Loads the icons of the Sort, up and down buttons and of the window at the sizes `app.dpi`
// asks for, and gives them to the window.
void applyDpiIcons();
// Makes `statusFont` for `app.dpi` and gives it to the status line (and an open about box).
void applyStatusFont();
// WM_DPICHANGED: `dpi` is the new DPI, `suggested` the window rectangle Windows proposes.
void onDpiChanged(UINT dpi, const RECT& suggested);
