/*
 * Asks cpuid for instruction set extensions, working out each answer at the first call and keeping
 * it in a local static. The AVX2 and AVX-512 answers also need the system to save the wider
 * registers, because their instructions fault where it has not enabled that state. On other
 * processors the answers are all false.
 */
#include "hash/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>

bool cpuHasShaExtensions() {
    static const bool has = [] {
        unsigned a, b, c, d;
        if (!__get_cpuid(1, &a, &b, &c, &d))
            return false;
        // Kept now, because the query of leaf 7 overwrites `c`.
        const bool ssse3 = c & bit_SSSE3, sse41 = c & bit_SSE4_1;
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

namespace {

// The register state the system saves on a thread switch (XCR0); 0 without XSAVE.
unsigned savedRegisterState() {
    unsigned a, b, c, d;
    // Without OSXSAVE the xgetbv below would itself fault as an invalid instruction.
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE) || !(c & bit_AVX))
        return 0;
    unsigned low, high;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return low;
}

} // namespace

bool cpuHasAvx2() {
    static const bool has = [] {
        // Mask 6 is bits 1 and 2: a state of 7 passes, 3 fails.
        unsigned a, b, c, d;
        // SSE and AVX state.
        return (savedRegisterState() & 6) == 6 && __get_cpuid_count(7, 0, &a, &b, &c, &d) &&
               (b & bit_AVX2);
    }();
    return has;
}

bool cpuHasAvx512Vl() {
    static const bool has = [] {
        // Mask 0xE6 adds bits 5 to 7, so a state of 7, enough for AVX2, fails here.
        unsigned a, b, c, d;
        // SSE, AVX, the mask registers and both halves of the upper registers.
        return (savedRegisterState() & 0xE6) == 0xE6 && __get_cpuid_count(7, 0, &a, &b, &c, &d) &&
               (b & bit_AVX512F) && (b & bit_AVX512VL);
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

bool cpuHasAvx512Vl() {
    return false;
}
#endif
