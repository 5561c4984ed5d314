/*
 * Corrects window positions so that they suit the desktop as it is now. Each axis is worked out
 * separately, with sums in 64 bits so that extreme saved values cannot overflow. A workspace
 * position is turned into a screen position, passed through clampToVirtualScreen and turned back;
 * keepInside is a separate, stricter rule that fits the whole window.
 */
#include "settings/window_position.h"

#include <algorithm>
#include <climits>

namespace {

// The far edge of a span, in 64 bits: a saved edge may be any 32-bit value.
int64_t farEdge(int32_t start, int32_t length) {
    return int64_t(start) + length;
}

// With start 0, length 1920, margin 50 and back 300, a saved 1870 becomes 1620, while 1869 stays.
int32_t pulledBack(int32_t saved, int32_t start, int32_t length, int32_t margin, int32_t back) {
    const int64_t end = farEdge(start, length);
    return saved >= end - margin ? int32_t(end - back) : saved;
}

int32_t inside(int32_t edge, int32_t length, int32_t start, int32_t room) {
    const int64_t last = farEdge(start, room) - length;
    // The start is applied last, so it wins when the window is too large: length 1200 in a room of
    // 1000 from 0 gives last = -200, and the result is 0.
    return int32_t(std::max<int64_t>(start, std::min<int64_t>(edge, last)));
}

} // namespace

WindowSpot clampToVirtualScreen(WindowSpot saved, const ScreenArea& virtualScreen, int32_t margin,
                                int32_t backX, int32_t backY) {
    return {pulledBack(saved.x, virtualScreen.left, virtualScreen.width, margin, backX),
            pulledBack(saved.y, virtualScreen.top, virtualScreen.height, margin, backY)};
}

WindowSpot clampWorkspaceSpot(WindowSpot saved, WindowSpot workspaceOrigin,
                              const ScreenArea& virtualScreen, int32_t margin, int32_t backX,
                              int32_t backY) {
    // In 64 bits, since a saved edge may be anything.
    const auto toScreen = [](int32_t edge, int32_t origin) {
        const int64_t onScreen = int64_t(edge) + origin;
        // Held at the 32-bit limits, as a plain cast could wrap a far-off edge round to the
        // opposite side.
        return int32_t(std::clamp<int64_t>(onScreen, INT32_MIN, INT32_MAX));
    };
    const WindowSpot onScreen = clampToVirtualScreen(
        {toScreen(saved.x, workspaceOrigin.x), toScreen(saved.y, workspaceOrigin.y)}, virtualScreen,
        margin, backX, backY);
    // An unmoved spot is returned as saved, not converted back, since toScreen may have limited
    // it: INT32_MIN with origin -10 would come back as INT32_MIN + 10.
    if (onScreen.x == toScreen(saved.x, workspaceOrigin.x) &&
        onScreen.y == toScreen(saved.y, workspaceOrigin.y))
        return saved;
    return {int32_t(int64_t(onScreen.x) - workspaceOrigin.x),
            int32_t(int64_t(onScreen.y) - workspaceOrigin.y)};
}

WindowSpot keepInside(const ScreenArea& window, const ScreenArea& work) {
    return {inside(window.left, window.width, work.left, work.width),
            inside(window.top, window.height, work.top, work.height)};
}
