// Arithmetic in GF(2^16) with the generator polynomial x^16 + x^12 + x^3 + x + 1 (0x1100B),
// the field of the PAR 2.0 recovery slices, and the multiply-add of a region of 16-bit words.
#pragma once

#include <cstddef>
#include <cstdint>

// Addition is exclusive or; these are the rest.
uint16_t gf16Multiply(uint16_t a, uint16_t b);
// a must not be 0.
uint16_t gf16Inverse(uint16_t a);
uint16_t gf16Power(uint16_t a, uint32_t exponent);
// 2 to the power n: every nonzero element is one, since 2 generates the field.
uint16_t gf16Exp2(uint32_t n);
// The n with 2^n = a, for a nonzero a; below 65535.
uint32_t gf16Log2(uint16_t a);

// Adds factor times each little-endian 16-bit word of in to the word of out at the same place;
// size is the region's length in bytes and must be even. Uses AVX2's or SSSE3's shuffles where
// the processor has them (and the system saves AVX2's registers), the portable code otherwise.
void gf16MultiplyAdd(uint8_t* out, const uint8_t* in, size_t size, uint16_t factor);
// The portable code, the reference for the vector one.
void gf16MultiplyAddPortable(uint8_t* out, const uint8_t* in, size_t size, uint16_t factor);
using Gf16MultiplyAdd = void (*)(uint8_t* out, const uint8_t* in, size_t size, uint16_t factor);
// The SSSE3 and the AVX2 code, where the processor has it; none elsewhere.
Gf16MultiplyAdd gf16MultiplyAddSsse3();
Gf16MultiplyAdd gf16MultiplyAddAvx2();
