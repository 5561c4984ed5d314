// SHA-512 as in FIPS 180-4.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Runs the compression function over `count` whole 128-byte blocks.
using Sha512Blocks = void (*)(uint64_t* state, const uint8_t* blocks, size_t count);

struct Sha512Context {
    uint64_t state[8];
    uint64_t count; // bytes so far
    uint8_t buffer[128];
    Sha512Blocks blocks; // set by sha512Init to the fastest this processor runs
};

using Sha512Digest = std::array<uint8_t, 64>;

void sha512Init(Sha512Context& context);
void sha512Update(Sha512Context& context, const uint8_t* data, size_t count);
void sha512Final(Sha512Context& context, Sha512Digest& digest);

// Plain C, for any processor.
void sha512BlocksPortable(uint64_t* state, const uint8_t* blocks, size_t count);
// With SSE registers (SSSE3): for the message schedule beside the scalar rounds on x86-64, for
// the rounds as well in 32-bit builds; null where the processor lacks them.
Sha512Blocks sha512BlocksWithVectors();
// With AVX2 for the message schedule of two blocks at once (and BMI2's rotations for the rounds
// on x86-64); null where the processor or the system lacks it.
Sha512Blocks sha512BlocksWithAvx2();
// As with AVX2, with AVX-512VL's rotations for the message schedule, and for the rounds in
// 32-bit builds; null where the processor or the system lacks it.
Sha512Blocks sha512BlocksWithAvx512();
