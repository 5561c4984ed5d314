#include "ui/win/ui_thread.h"

#include "ui/win/app_state.h"

#include <exception>

namespace {

struct RunRequest {
    void (*call)(void*);
    void* work;
    std::exception_ptr failure;
};

} // namespace

void runOnUiThread(void (*call)(void* work), void* work) {
    if (onUiThread()) {
        call(work);
        return;
    }
    // Sent, not posted: the caller waits, so what the work reads and writes stays alive.
    RunRequest request{call, work, nullptr};
    SendMessageW(mainWindow, WM_APP_RUN, 0, reinterpret_cast<LPARAM>(&request));
    if (request.failure)
        std::rethrow_exception(request.failure);
}

void onRunRequest(LPARAM lParam) noexcept {
    auto* request = reinterpret_cast<RunRequest*>(lParam);
    try {
        request->call(request->work);
    } catch (...) {
        request->failure = std::current_exception();
    }
}
