// MD5 as in RFC 1321.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

using Md5Blocks = void (*)(uint32_t* state, const uint8_t* blocks, size_t count);
struct Md5Context {
    uint32_t state[4];
    uint64_t count; // bytes so far
    uint8_t buffer[64];
    Md5Blocks blocks; // set by md5Init
};

void md5Init(Md5Context& context);
void md5Update(Md5Context& context, const uint8_t* data, size_t count);
using Md5Digest = std::array<uint8_t, 16>;

void md5Final(Md5Context& context, Md5Digest& digest);
// The digest as 32 lower-case hex digits and a terminator.
void md5DigestText(const Md5Digest& digest, char (&text)[33]);
