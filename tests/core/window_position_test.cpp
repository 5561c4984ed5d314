#include "settings/window_position.h"

#include <gtest/gtest.h>

#include <climits>

// Two monitors of 1920 x 1080, the second to the left of the primary one (so the virtual screen
// starts at a negative left edge), with margins as at 96 DPI.
TEST(WindowPosition, ClampedAgainstEveryMonitorTogether) {
    const ScreenArea twoScreens{-1920, 0, 3840, 1080};
    struct Row {
        const char* name;
        WindowSpot saved, expected;
    } rows[] = {
        {"on the primary monitor", {300, 200}, {300, 200}},
        {"on the monitor to the left", {-1500, 100}, {-1500, 100}},
        {"near the right edge of the primary", {1880, 100}, {1220, 100}},
        {"just inside the margin", {1869, 1029}, {1869, 1029}},
        {"at the margin", {1870, 1030}, {1220, 630}},
        {"far off", {100000, 100000}, {1220, 630}},
        {"the extreme", {INT32_MAX, INT32_MAX}, {1220, 630}},
        {"above and left of everything", {-100000, -300}, {-100000, -300}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const WindowSpot got = clampToVirtualScreen(r.saved, twoScreens, 50, 700, 450);
        EXPECT_EQ(got.x, r.expected.x);
        EXPECT_EQ(got.y, r.expected.y);
    }
    // A window on the second of two monitors side by side stays there.
    const WindowSpot right = clampToVirtualScreen({2500, 100}, {0, 0, 3840, 1080}, 50, 700, 450);
    EXPECT_EQ(right.x, 2500);
}

// A taskbar 60 pixels wide at the left of the primary monitor, or 40 high at its top: the
// saved edges are the work area's, and clamping them as the screen's would move the window.
TEST(WindowPosition, WorkspaceCoordinatesAreClampedAsTheScreenSeesThem) {
    const ScreenArea twoScreens{-1920, 0, 3840, 1080};
    struct Row {
        const char* name;
        WindowSpot origin, saved, expected;
    } rows[] = {
        {"taskbar at the left, window near the right edge", {60, 0}, {1820, 100}, {1160, 100}},
        {"taskbar at the left, window on the left monitor", {60, 0}, {-1980, 100}, {-1980, 100}},
        {"taskbar at the top, window near the bottom", {0, 40}, {300, 1000}, {300, 590}},
        {"taskbar at the top, window in the middle", {0, 40}, {300, 200}, {300, 200}},
        {"the extreme", {60, 40}, {INT32_MAX, INT32_MAX}, {1160, 590}},
        {"no taskbar there", {0, 0}, {1880, 100}, {1220, 100}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const WindowSpot got = clampWorkspaceSpot(r.saved, r.origin, twoScreens, 50, 700, 450);
        EXPECT_EQ(got.x, r.expected.x);
        EXPECT_EQ(got.y, r.expected.y);
    }
}

TEST(WindowPosition, KeptWhollyInsideTheWorkArea) {
    const ScreenArea work{0, 0, 1920, 1040};
    struct Row {
        const char* name;
        ScreenArea window;
        WindowSpot expected;
    } rows[] = {
        {"inside", {100, 100, 640, 540}, {100, 100}},
        {"right and bottom edges off", {1600, 800, 640, 540}, {1280, 500}},
        {"title bar above the top", {600, -300, 640, 540}, {600, 0}},
        {"left of the left edge", {-50, 10, 640, 540}, {0, 10}},
        {"larger than the work area", {-10, -10, 2000, 1200}, {0, 0}},
        {"at the extremes", {INT32_MIN, INT32_MAX - 600, 640, 540}, {0, 500}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const WindowSpot got = keepInside(r.window, work);
        EXPECT_EQ(got.x, r.expected.x);
        EXPECT_EQ(got.y, r.expected.y);
    }
    const WindowSpot offset = keepInside({1900, 500, 640, 540}, {1920, 0, 1920, 1040});
    EXPECT_EQ(offset.x, 1920); // a work area that starts right of the primary monitor
}
