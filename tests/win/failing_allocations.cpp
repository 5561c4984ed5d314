/*
 * Counts down the allocations made outside the thread that armed it and throws at the chosen one.
 * The state is atomic because operator new reads it on whichever threads allocate meanwhile.
 */
#include "failing_allocations.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<DWORD> sparedThread{0};
// Allocations of other threads still to go through before one fails; below 0, none fails.
std::atomic<long> allocationsLeft{-1};
std::atomic<bool> failed{false};
} // namespace

void failAllocationOfOtherThreads(long index) {
    sparedThread = GetCurrentThreadId();
    failed = false;
    // Stored last because it arms the count: with index 2, two foreign allocations pass and the
    // third throws.
    allocationsLeft = index;
}

bool stopFailingAllocations() {
    allocationsLeft = -1;
    return failed;
}

void* operator new(std::size_t size) {
    if (allocationsLeft.load(std::memory_order_relaxed) >= 0 &&
        GetCurrentThreadId() != sparedThread && allocationsLeft.fetch_sub(1) == 0) {
        failed = true;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
