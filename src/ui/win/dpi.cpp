/*
 * Finds the DPI of a window and scales pixel values by it, on Windows versions with and without
 * the per-window calls. Those calls are looked up by name in user32, so the program still starts
 * where they do not exist. Each lookup runs once and its result, null included, is kept in a
 * static.
 */
#include "ui/win/dpi.h"

namespace {

template <typename Function> Function user32Function(const char* name) {
    HMODULE user32 = GetModuleHandleW(L"user32");
    return user32
               ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name)))
               : nullptr;
}

// The system DPI, which every window of a system-aware process has before Windows 10.
UINT systemDpi() {
    HDC screen = GetDC(nullptr);
    if (!screen)
        return baseDpi;
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : baseDpi;
}

} // namespace

UINT windowDpi(HWND window) {
    using GetDpiForWindow = UINT(WINAPI*)(HWND);
    static const auto get = user32Function<GetDpiForWindow>("GetDpiForWindow");
    // A DPI of 0 means the window handle was not valid; the system DPI then stands in.
    if (get)
        if (const UINT dpi = get(window))
            return dpi;
    return systemDpi();
}

int scaled(int pixels, UINT dpi) {
    // MulDiv rounds to the nearest pixel: 11 pixels at 144 DPI are 16.5 and become 17.
    return MulDiv(pixels, static_cast<int>(dpi), baseDpi);
}

int systemMetric(int index, UINT dpi) {
    using GetSystemMetricsForDpi = int(WINAPI*)(int, UINT);
    static const auto get = user32Function<GetSystemMetricsForDpi>("GetSystemMetricsForDpi");
    return get ? get(index, dpi) : GetSystemMetrics(index);
}

void keepDialogManagerFromScaling(HWND dialog) {
    using SetDialogDpiChangeBehavior = BOOL(WINAPI*)(HWND, int, int);
    static const auto set =
        user32Function<SetDialogDpiChangeBehavior>("SetDialogDpiChangeBehavior");
    constexpr int disableAll = 1; // DDC_DISABLE_ALL
    // The first value is the mask of behaviours to change, the second their new state, so passing
    // the flag twice turns it on.
    if (set)
        set(dialog, disableAll, disableAll);
}
