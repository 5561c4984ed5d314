/*
 * Computes MD5 over data that arrives in pieces. md5Init loads the start state and stores
 * md5Blocks in the context as the routine for whole 64-byte blocks; md5Update and md5Final hand
 * buffering and padding to the shared block-hash code. Message words and digest are little-endian,
 * unlike those of the SHAs. A context needs md5Init before its first update and again before it
 * hashes another message.
 */
#include "hash/md5.h"

#include "hash/block_hash.h"

#include <cstdio>
#include <cstring>

namespace {

// n has to be 1 to 31, since shifting a 32-bit word by 32 is undefined. The steps below use 4 to
// 23.
inline uint32_t rotateLeft(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

// Built from single bytes, so neither alignment nor the host's byte order matters: 01 02 03 04
// gives 0x04030201.
inline uint32_t readLittle(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Needs room for 4 * count bytes at `out`. The word 0x67452301 is written as 01 23 45 67.
void writeLittle(uint8_t* out, const uint32_t* words, size_t count) {
    for (size_t i = 0; i < count; ++i)
        for (int b = 0; b < 4; ++b)
            out[i * 4 + b] = uint8_t(words[i] >> (8 * b));
}

constexpr uint32_t sines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Each step writes its words in an order that keeps the newest word, b, off the start of the
// dependency chain: what does not need b is added first.
#define STEP_F(a, b, c, d, k, s, i)                                                                \
    a += x[k] + sines[i];                                                                          \
    a += d ^ (b & (c ^ d));                                                                        \
    a = rotateLeft(a, s) + b
// b & d and c & ~d have no bit in common, so adding them one after the other equals adding their
// OR, and just the first has to wait for b.
#define STEP_G(a, b, c, d, k, s, i)                                                                \
    a += x[k] + sines[i] + (c & ~d);                                                               \
    a += b & d;                                                                                    \
    a = rotateLeft(a, s) + b
#define STEP_H(a, b, c, d, k, s, i)                                                                \
    a += x[k] + sines[i];                                                                          \
    a += b ^ (c ^ d);                                                                              \
    a = rotateLeft(a, s) + b
#define STEP_I(a, b, c, d, k, s, i)                                                                \
    a += x[k] + sines[i];                                                                          \
    a += c ^ (b | ~d);                                                                             \
    a = rotateLeft(a, s) + b

void md5Transform(const uint8_t* block, uint32_t* state) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = readLittle(block + 4 * i);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
// Four steps bring the names back to their starting roles, so no word is moved between steps. The
// k arguments pick message words, the s arguments rotations, and i is the index of the first
// constant.
#define FOUR(STEP, k0, k1, k2, k3, s0, s1, s2, s3, i)                                              \
    STEP(a, b, c, d, k0, s0, i);                                                                   \
    STEP(d, a, b, c, k1, s1, i + 1);                                                               \
    STEP(c, d, a, b, k2, s2, i + 2);                                                               \
    STEP(b, c, d, a, k3, s3, i + 3)
    FOUR(STEP_F, 0, 1, 2, 3, 7, 12, 17, 22, 0);
    FOUR(STEP_F, 4, 5, 6, 7, 7, 12, 17, 22, 4);
    FOUR(STEP_F, 8, 9, 10, 11, 7, 12, 17, 22, 8);
    FOUR(STEP_F, 12, 13, 14, 15, 7, 12, 17, 22, 12);
    // The message index now advances by 5 modulo 16 (1, 6, 11, 0, ...), then by 3 in the STEP_H
    // rows and by 7 in the STEP_I rows, so each group of 16 steps uses each word once.
    FOUR(STEP_G, 1, 6, 11, 0, 5, 9, 14, 20, 16);
    FOUR(STEP_G, 5, 10, 15, 4, 5, 9, 14, 20, 20);
    FOUR(STEP_G, 9, 14, 3, 8, 5, 9, 14, 20, 24);
    FOUR(STEP_G, 13, 2, 7, 12, 5, 9, 14, 20, 28);
    FOUR(STEP_H, 5, 8, 11, 14, 4, 11, 16, 23, 32);
    FOUR(STEP_H, 1, 4, 7, 10, 4, 11, 16, 23, 36);
    FOUR(STEP_H, 13, 0, 3, 6, 4, 11, 16, 23, 40);
    FOUR(STEP_H, 9, 12, 15, 2, 4, 11, 16, 23, 44);
    FOUR(STEP_I, 0, 7, 14, 5, 6, 10, 15, 21, 48);
    FOUR(STEP_I, 12, 3, 10, 1, 6, 10, 15, 21, 52);
    FOUR(STEP_I, 8, 15, 6, 13, 6, 10, 15, 21, 56);
    FOUR(STEP_I, 4, 11, 2, 9, 6, 10, 15, 21, 60);
#undef FOUR
    // Adding to the old state, modulo 2^32, chains this block to those before it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void md5Blocks(uint32_t* state, const uint8_t* blocks, size_t count) {
    for (size_t i = 0; i < count; ++i)
        md5Transform(blocks + 64 * i, state);
}

} // namespace

void md5Init(Md5Context& context) {
    context.state[0] = 0x67452301;
    context.state[1] = 0xefcdab89;
    context.state[2] = 0x98badcfe;
    context.state[3] = 0x10325476;
    context.count = 0;
    context.blocks = md5Blocks;
}

void md5Update(Md5Context& context, const uint8_t* data, size_t count) {
    blockHashUpdate(context, data, count);
}

void md5Final(Md5Context& context, Md5Digest& digest) {
    // The padding ends in an 8-byte length, which MD5 stores with the low byte first. This has to
    // run before the state is written out, because it compresses the last data.
    blockHashFinish(context, 8, ByteOrder::Little);
    writeLittle(digest.data(), context.state, 4);
}

void md5DigestText(const Md5Digest& digest, char (&text)[33]) {
    // Four bytes become eight digits at text + 2 * i, and the size 9 includes a terminator that
    // the next pass overwrites. The last pass, i = 12, writes from text[24] and leaves its
    // terminator in text[32].
    for (int i = 0; i < 16; i += 4)
        std::snprintf(text + 2 * i, 9, "%02x%02x%02x%02x", digest[i], digest[i + 1], digest[i + 2],
                      digest[i + 3]);
}
