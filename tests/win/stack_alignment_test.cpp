// 32-bit Windows starts a thread with its stack aligned to 4 bytes only, while the compiler
// places SSE data at 16: the join's worker and the MD5 thread hash on such stacks.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <thread>

namespace {

// Records where a 16-byte aligned local of the thread's first function lies.
DWORD WINAPI recordLocalAlignment(void* offset) {
    alignas(16) volatile unsigned char local[16] = {};
    auto address = reinterpret_cast<uintptr_t>(&local[0]);
    asm volatile("" : "+r"(address)); // read as it is, not as the compiler assumes it
    *static_cast<uintptr_t*>(offset) = address % 16;
    return 0;
}

} // namespace

TEST(StackAlignment, ThreadsGetAlignedLocals) {
    uintptr_t offset = 1;
    HANDLE thread = CreateThread(nullptr, 0, recordLocalAlignment, &offset, 0, nullptr);
    ASSERT_TRUE(thread);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    EXPECT_EQ(offset, 0u) << "CreateThread";

    offset = 1;
    std::thread([&] { recordLocalAlignment(&offset); }).join();
    EXPECT_EQ(offset, 0u) << "std::thread";
}
