#include "settings/window_position.h"

#include <algorithm>

namespace {

// The far edge of a span, in 64 bits: a saved edge may be any 32-bit value.
int64_t farEdge(int32_t start, int32_t length) {
    return int64_t(start) + length;
}

int32_t pulledBack(int32_t saved, int32_t start, int32_t length, int32_t margin, int32_t back) {
    const int64_t end = farEdge(start, length);
    return saved >= end - margin ? int32_t(end - back) : saved;
}

int32_t inside(int32_t edge, int32_t length, int32_t start, int32_t room) {
    const int64_t last = farEdge(start, room) - length;
    return int32_t(std::max<int64_t>(start, std::min<int64_t>(edge, last)));
}

} // namespace

WindowSpot clampToVirtualScreen(WindowSpot saved, const ScreenArea& virtualScreen, int32_t margin,
                                int32_t backX, int32_t backY) {
    return {pulledBack(saved.x, virtualScreen.left, virtualScreen.width, margin, backX),
            pulledBack(saved.y, virtualScreen.top, virtualScreen.height, margin, backY)};
}

WindowSpot keepInside(const ScreenArea& window, const ScreenArea& work) {
    return {inside(window.left, window.width, work.left, work.width),
            inside(window.top, window.height, work.top, work.height)};
}
