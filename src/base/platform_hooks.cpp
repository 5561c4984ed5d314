/*
 * Gives each hook a portable default, so the code that calls through these pointers works before
 * anything replaces them. The one default with state pairs a mutex with a condition variable.
 */
#include "base/platform_hooks.h"

#include "base/text.h"

#include <condition_variable>
#include <mutex>

namespace {

std::optional<std::u16string> latin1(const uint8_t* bytes, size_t size) {
    return std::u16string(bytes, bytes + size);
}

int compareCodeUnits(const char16_t* a, const char16_t* b) {
    std::u16string_view x(a), y(b);
    return x < y ? -1 : x == y ? 0 : 1;
}

class StandardWakeSignal : public WakeSignal {
  public:
    void waitUntil(const std::function<bool()>& ready) override {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, ready);
    }
    void wakeAll() override {
        // Holding the lock here means a thread that has just found `ready` false is already asleep
        // when the notification comes, so it cannot miss it.
        std::lock_guard<std::mutex> hold(lock);
        changed.notify_all();
    }

  private:
    std::mutex lock;
    std::condition_variable changed;
};

std::unique_ptr<WakeSignal> standardWakeSignal() {
    return std::make_unique<StandardWakeSignal>();
}

} // namespace

CodePageDecoding decodeCodePage = latin1;
NameFolding foldFileName = foldAsciiLetters;
PathComparison comparePaths = compareCodeUnits;
WakeSignalMaking makeWakeSignal = standardWakeSignal;
