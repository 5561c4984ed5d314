// One way onto the UI thread, which owns every window.
#pragma once

#include <windows.h>

#include <type_traits>

// Runs `work` on the UI thread and returns once it has run; on the UI thread itself, or while
// there is no main window, it runs at once. May be called from any thread. What `work` throws
// is thrown again to the caller. Nothing is allocated, so a caller may use it where an
// allocation must not fail.
void runOnUiThread(void (*call)(void* work), void* work);
template <typename Work> void runOnUiThread(Work&& work) {
    using W = std::remove_reference_t<Work>;
    runOnUiThread([](void* w) { (*static_cast<W*>(w))(); }, &work);
}

// The main window's part: carries out a request of runOnUiThread (WM_APP_RUN).
void onRunRequest(LPARAM request) noexcept;
