/*
 * Asks cpuid for each feature at the first call and keeps the answer in a function-local static,
 * whose initialisation C++ makes thread-safe. Builds for processors other than x86 answer false
 * throughout, so callers need no platform test.
 */
#include "join/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>

bool cpuHasShaExtensions() {
    static const bool has = [] {
        unsigned a, b, c, d;
        if (!__get_cpuid(1, &a, &b, &c, &d))
            return false;
        const bool ssse3 = c & bit_SSSE3, sse41 = c & bit_SSE4_1;
        // Leaf 7 overwrites c, so the leaf 1 bits are taken out before this call.
        if (!__get_cpuid_count(7, 0, &a, &b, &c, &d))
            return false;
        return ssse3 && sse41 && (b & bit_SHA);
    }();
    return has;
}

bool cpuHasSsse3() {
    static const bool has = [] {
        unsigned a, b, c, d;
        return __get_cpuid(1, &a, &b, &c, &d) && (c & bit_SSSE3);
    }();
    return has;
}

bool cpuHasBmi2() {
    static const bool has = [] {
        unsigned a, b, c, d;
        return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & bit_BMI2);
    }();
    return has;
}

bool cpuHasAvx2() {
    static const bool has = [] {
        unsigned a, b, c, d;
        if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE) || !(c & bit_AVX))
            return false;
        // The system must save the vector registers' upper halves on a thread switch.
        unsigned low, high;
        // xgetbv is an invalid instruction unless OSXSAVE is set, so the test above must come
        // first.
        __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
        // Bits 1 (SSE) and 2 (AVX) must both be set: 3 & 6 is 2, which fails.
        if ((low & 6) != 6)
            return false;
        return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & bit_AVX2);
    }();
    return has;
}
#else
bool cpuHasShaExtensions() {
    return false;
}

bool cpuHasSsse3() {
    return false;
}

bool cpuHasBmi2() {
    return false;
}

bool cpuHasAvx2() {
    return false;
}
#endif
