// Where a window saved at a remembered position opens again.
#pragma once

#include <cstdint>

// A rectangle of the desktop as its left and top edges and its size.
struct ScreenArea {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
};

struct WindowSpot {
    int32_t x = 0;
    int32_t y = 0;
};

// A saved left or top edge near or past the far edge of the virtual screen (every monitor
// together) is pulled back by `backX` or `backY`; `margin` says how near counts. Edges below
// those limits, negative ones included, stay as saved.
WindowSpot clampToVirtualScreen(WindowSpot saved, const ScreenArea& virtualScreen, int32_t margin,
                                int32_t backX, int32_t backY);

// The same for a position in workspace coordinates, as GetWindowPlacement gives them: they start
// at the corner of the primary monitor's work area (`workspaceOrigin`, in screen coordinates),
// moved by a taskbar at its top or left. Clamped in screen coordinates, given back in workspace.
WindowSpot clampWorkspaceSpot(WindowSpot saved, WindowSpot workspaceOrigin,
                              const ScreenArea& virtualScreen, int32_t margin, int32_t backX,
                              int32_t backY);

// The place nearest to `window` at which it lies wholly inside `work`; a window larger than
// the work area keeps its left and top edges inside it.
WindowSpot keepInside(const ScreenArea& window, const ScreenArea& work);
