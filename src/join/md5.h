// MD5 as in RFC 1321.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

struct Md5Context {
    uint32_t state[4];
    uint32_t count[2]; // bits so far, low word first
    uint8_t buffer[64];
};

void md5Init(Md5Context& context);
void md5Update(Md5Context& context, const uint8_t* data, size_t count);
using Md5Digest = std::array<uint8_t, 16>;

// Writes the digest as 32 lower-case hex digits and a terminator.
void md5Final(Md5Context& context, char (&text)[33]);
void md5FinalDigest(Md5Context& context, Md5Digest& digest);
void md5DigestText(const Md5Digest& digest, char (&text)[33]);
void md5Transform(const uint8_t* block, uint32_t (&state)[4]);
