#include "verify/work_share.h"

#include <new>
#include <system_error>

WorkShare::WorkShare(unsigned count) {
    try {
        for (unsigned share = 0; share < count; ++share)
            threads.emplace_back([this, share] { serve(share); });
    } catch (const std::system_error&) {
        // Fewer threads do the same work, more slowly. Those made so far have their shares.
    } catch (const std::bad_alloc&) {
        // The same when a thread's state or the list's room cannot be had: thrown on, it would
        // leave the threads made so far running as the list that holds them goes.
    }
}

WorkShare::~WorkShare() {
    wait();
    {
        const std::lock_guard hold(lock);
        closing = true;
    }
    changed.notify_all();
    for (std::thread& thread : threads)
        thread.join();
}

unsigned WorkShare::shares() const {
    return threads.empty() ? 1 : unsigned(threads.size());
}

void WorkShare::start(std::function<void(unsigned)> next) {
    if (threads.empty()) {
        next(0);
        return;
    }
    {
        const std::lock_guard hold(lock);
        job = std::move(next);
        running = unsigned(threads.size());
        ++generation;
    }
    changed.notify_all();
}

void WorkShare::wait() {
    std::unique_lock hold(lock);
    changed.wait(hold, [this] { return running == 0; });
}

void WorkShare::serve(unsigned share) {
    uint64_t done = 0;
    std::unique_lock hold(lock);
    for (;;) {
        changed.wait(hold, [&] { return closing || generation != done; });
        if (closing)
            return;
        done = generation;
        hold.unlock();
        job(share);
        hold.lock();
        if (--running == 0)
            changed.notify_all();
    }
}
