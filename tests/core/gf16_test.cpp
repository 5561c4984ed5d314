/*
 * Checks 16-bit Galois field arithmetic against a slow bit-by-bit multiplication, the measure for
 * both single products and multiply-adds over a region. Inverses, logarithms and powers are tested
 * through identities they must satisfy, and the slice constants through their order in the group.
 * One checker takes the portable routine, the vector ones where there are any, and the chosen one,
 * so all must agree byte for byte. Seeds are fixed, so a failure repeats with the same data.
 */
#include "verify/gf16.h"
#include "verify/par2_repair.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

namespace {

// Multiplication as the definition has it: polynomials over GF(2), reduced by the generator
// x^16 + x^12 + x^3 + x + 1.
uint16_t referenceMultiply(uint16_t a, uint16_t b) {
    uint32_t product = 0;
    for (int i = 0; i < 16; ++i)
        if (b >> i & 1)
            product ^= uint32_t(a) << i;
    // Runs from the top bit down, because clearing bit i can set lower bits that then need
    // reducing themselves. For 0x8000 times 2 the product is 0x10000; bit 16 brings in 0x1100B and
    // leaves 0x100B.
    for (int i = 31; i >= 16; --i)
        if (product >> i & 1)
            product ^= 0x1100Bu << (i - 16);
    return uint16_t(product);
}

TEST(Gf16, MultipliesAsPolynomialsModuloTheGenerator) {
    EXPECT_EQ(gf16Multiply(0x8000, 2), 0x100B); // x^16 is x^12 + x^3 + x + 1
    EXPECT_EQ(gf16Multiply(0, 0x1234), 0);
    EXPECT_EQ(gf16Multiply(0x1234, 1), 0x1234);
    std::mt19937 random(33);
    for (int i = 0; i < 20000; ++i) {
        const uint16_t a = uint16_t(random()), b = uint16_t(random());
        ASSERT_EQ(gf16Multiply(a, b), referenceMultiply(a, b)) << a << " * " << b;
    }
}

TEST(Gf16, EveryNonzeroElementHasItsInverseAndIsAPowerOfTwo) {
    for (uint32_t a = 1; a < 65536; ++a) {
        ASSERT_EQ(gf16Multiply(uint16_t(a), gf16Inverse(uint16_t(a))), 1) << a;
        ASSERT_EQ(gf16Exp2(gf16Log2(uint16_t(a))), a) << a;
    }
    EXPECT_EQ(gf16Exp2(65535), 1); // 2 has order 65535
    EXPECT_EQ(gf16Power(3, 0), 1);
    EXPECT_EQ(gf16Power(0, 5), 0);
    EXPECT_EQ(gf16Power(2, 16), 0x100B);
    EXPECT_EQ(gf16Power(0x100B, 3), referenceMultiply(0x100B, referenceMultiply(0x100B, 0x100B)));
}

TEST(Gf16, InputSliceConstantsArePowersOfTwoOfOrder65535) {
    // 65535 is 3 * 5 * 17 * 257, and 2^n has the full order just when n shares none of these
    // factors. That leaves 2 * 4 * 16 * 256 = 32768 exponents (1, 2, 4, 7, 8, 11 and so on), so
    // this call asks for the whole supply.
    const std::vector<uint32_t> logs = par2ConstantLogs(32768);
    std::vector<uint16_t> first;
    for (size_t i = 0; i < 11; ++i)
        first.push_back(gf16Exp2(logs[i]));
    EXPECT_EQ(first,
              (std::vector<uint16_t>{2, 4, 16, 128, 256, 2048, 8192, 16384, 4107, 32856, 17132}));
    // There are exactly 32768 of them, all different.
    EXPECT_LT(logs.back(), 65535u);
    std::set<uint16_t> constants;
    for (uint32_t n : logs)
        constants.insert(gf16Exp2(n));
    EXPECT_EQ(constants.size(), 32768u);
    for (uint32_t n = logs.back() + 1; n < 65535; ++n)
        ASSERT_TRUE(n % 3 == 0 || n % 5 == 0 || n % 17 == 0 || n % 257 == 0) << n;
}

// Each word of the region gains factor times the word of the source, whatever the region's
// length (past and short of a vector's) and alignment.
void checkMultiplyAdd(Gf16MultiplyAdd multiplyAdd) {
    std::mt19937 random(7);
    for (size_t size : {0, 2, 30, 32, 34, 62, 64, 66, 96, 1000, 4098}) {
        for (size_t misalign : {0, 1}) {
            // The extra byte puts the region at an odd offset. It is compared too, so a write just
            // before the region shows up.
            std::vector<uint8_t> in(size + misalign), out(size + misalign);
            for (auto& b : in)
                b = uint8_t(random());
            for (auto& b : out)
                b = uint8_t(random());
            const uint16_t factor = uint16_t(random());
            std::vector<uint8_t> expected = out;
            for (size_t i = 0; i < size; i += 2) {
                // Words are stored low byte first, whatever the machine.
                const uint16_t w = uint16_t(in[misalign + i] | in[misalign + i + 1] << 8);
                const uint16_t p = referenceMultiply(w, factor);
                expected[misalign + i] ^= uint8_t(p);
                expected[misalign + i + 1] ^= uint8_t(p >> 8);
            }
            multiplyAdd(out.data() + misalign, in.data() + misalign, size, factor);
            ASSERT_EQ(out, expected) << "size " << size << ", misaligned by " << misalign;
        }
    }
}

TEST(Gf16, MultiplyAddOfARegion) {
    SCOPED_TRACE("portable");
    checkMultiplyAdd(gf16MultiplyAddPortable);
    // A null pointer means there is no such routine to run here.
    if (const Gf16MultiplyAdd ssse3 = gf16MultiplyAddSsse3()) {
        SCOPED_TRACE("SSSE3");
        checkMultiplyAdd(ssse3);
    }
    if (const Gf16MultiplyAdd avx2 = gf16MultiplyAddAvx2()) {
        SCOPED_TRACE("AVX2");
        checkMultiplyAdd(avx2);
    }
    SCOPED_TRACE("chosen");
    checkMultiplyAdd(gf16MultiplyAdd);
}

} // namespace
