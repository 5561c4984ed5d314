// SHA-1 as in FIPS 180-4.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Runs the compression function over `count` whole 64-byte blocks.
using Sha1Blocks = void (*)(uint32_t* state, const uint8_t* blocks, size_t count);

struct Sha1Context {
    uint32_t state[5];
    uint64_t count; // bytes so far
    uint8_t buffer[64];
    Sha1Blocks blocks; // set by sha1Init to the fastest this processor runs
};

using Sha1Digest = std::array<uint8_t, 20>;

void sha1Init(Sha1Context& context);
void sha1Update(Sha1Context& context, const uint8_t* data, size_t count);
void sha1Final(Sha1Context& context, Sha1Digest& digest);

// Plain C, for any processor.
void sha1BlocksPortable(uint32_t* state, const uint8_t* blocks, size_t count);
// With the processor's SHA extensions; null where it has none.
Sha1Blocks sha1BlocksWithShaExtensions();
