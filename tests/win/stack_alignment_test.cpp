// 32-bit Windows starts a thread with its stack aligned to 4 bytes only, while the compiler
// places SSE data at 16: the join's worker and the hashing threads hash on such stacks.
#include "hash/crc32.h"
#include "hash/sha1.h"
#include "hash/sha256.h"
#include "hash/sha512.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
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

#if defined(__i386__)
namespace {

// Calls f(arg) with the stack 4 bytes off the 16 the compiler assumes, as a thread of 32-bit
// Windows may start.
__attribute__((noinline)) void callOnMisalignedStack(void (*f)(void*), void* arg) {
    asm volatile("mov %%esp, %%ebx\n\t"
                 "and $-16, %%esp\n\t"
                 "push %1\n\t" // 12 bytes past a 16-byte boundary at the call, not 0
                 "call *%0\n\t"
                 "mov %%ebx, %%esp"
                 :
                 : "S"(f), "D"(arg)
                 : "eax", "ebx", "ecx", "edx", "memory", "cc"); // no SSE values live here
}

template <class Word, class Blocks> struct BlockRun {
    Blocks blocks;
    Word* state;
    const uint8_t* data;
    size_t count;
    static void run(void* self) {
        auto& r = *static_cast<BlockRun*>(self);
        r.blocks(r.state, r.data, r.count);
    }
};

// Runs a block function on a misaligned stack and on the usual one: both must agree.
template <class Word, size_t words, class Blocks> void checkBlocks(Blocks blocks) {
    if (!blocks)
        return;
    uint8_t data[1024];
    for (size_t i = 0; i < sizeof data; ++i)
        data[i] = uint8_t(i * 37);
    Word misaligned[words] = {1, 2, 3, 4, 5}, aligned[words] = {1, 2, 3, 4, 5};
    BlockRun<Word, Blocks> run{blocks, misaligned, data, 1024 / (sizeof(Word) * 16)};
    callOnMisalignedStack(&BlockRun<Word, Blocks>::run, &run);
    blocks(aligned, data, run.count);
    EXPECT_EQ(std::memcmp(misaligned, aligned, sizeof aligned), 0);
}

} // namespace

TEST(StackAlignment, HashesRunOnAMisalignedStack) {
    checkBlocks<uint32_t, 5>(sha1BlocksPortable);
    checkBlocks<uint32_t, 5>(sha1BlocksWithShaExtensions());
    checkBlocks<uint32_t, 8>(sha256BlocksPortable);
    checkBlocks<uint32_t, 8>(sha256BlocksWithShaExtensions());
    checkBlocks<uint64_t, 8>(sha512BlocksPortable);
    checkBlocks<uint64_t, 8>(sha512BlocksWithVectors());
    checkBlocks<uint64_t, 8>(sha512BlocksWithAvx2());
    checkBlocks<uint64_t, 8>(sha512BlocksWithAvx512());
}

TEST(StackAlignment, Crc32RunsOnAMisalignedStack) {
    struct Run {
        uint8_t data[1024];
        uint32_t value = crc32Start;
        static void run(void* self) {
            auto& r = *static_cast<Run*>(self);
            crc32Update(r.data, sizeof r.data, r.value);
        }
    } run;
    for (size_t i = 0; i < sizeof run.data; ++i)
        run.data[i] = uint8_t(i * 37);
    callOnMisalignedStack(&Run::run, &run);
    uint32_t expected = crc32Start;
    crc32UpdateByTable(run.data, sizeof run.data, expected);
    EXPECT_EQ(run.value, expected);
}
#endif
