// SHA-256 as in FIPS 180-4.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Runs the compression function over `count` whole 64-byte blocks.
using Sha256Blocks = void (*)(uint32_t* state, const uint8_t* blocks, size_t count);

struct Sha256Context {
    uint32_t state[8];
    uint64_t count; // bytes so far
    uint8_t buffer[64];
    Sha256Blocks blocks; // set by sha256Init to the fastest this processor runs
};

using Sha256Digest = std::array<uint8_t, 32>;

void sha256Init(Sha256Context& context);
void sha256Update(Sha256Context& context, const uint8_t* data, size_t count);
void sha256Final(Sha256Context& context, Sha256Digest& digest);

// Plain C, for any processor.
void sha256BlocksPortable(uint32_t* state, const uint8_t* blocks, size_t count);
// With the processor's SHA extensions; null where it has none.
Sha256Blocks sha256BlocksWithShaExtensions();
