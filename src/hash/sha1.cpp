/*
 * Computes SHA-1 with one of two interchangeable block routines, portable C++ or the x86 SHA
 * instructions. sha1Init asks which one the processor can run and stores it in context.blocks,
 * while sha1Update and sha1Final leave buffering and padding to the shared block-hash code. Both
 * routines take and leave the state as five words in the order a to e, so the lane order the
 * instructions want stays inside the x86 routine.
 */
#include "hash/sha1.h"

#include "hash/block_hash.h"
#include "hash/cpu_features.h"

namespace {

inline uint32_t rotateLeft(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

// Takes the bit of c where b has a 1 and the bit of d where b has a 0.
inline uint32_t choose(uint32_t b, uint32_t c, uint32_t d) {
    return d ^ (b & (c ^ d));
}
inline uint32_t parity(uint32_t b, uint32_t c, uint32_t d) {
    return b ^ c ^ d;
}
inline uint32_t majority(uint32_t b, uint32_t c, uint32_t d) {
    return (b & c) | (d & (b | c));
}

// One round; the caller rotates the roles of the five words instead of moving them. The message
// word of rounds 16 and up is computed in place in the 16-word window.
#define ROUND(a, b, c, d, e, F, k, i)                                                              \
    do {                                                                                           \
        if ((i) >= 16)                                                                             \
            w[(i)&15] =                                                                            \
                rotateLeft(w[((i)-3) & 15] ^ w[((i)-8) & 15] ^ w[((i)-14) & 15] ^ w[(i)&15], 1);   \
        e += rotateLeft(a, 5) + F(b, c, d) + k + w[(i)&15];                                        \
        b = rotateLeft(b, 30);                                                                     \
    } while (0)

// After five rounds each name has its first role again, which is why the loops advance i by 5.
#define FIVE_ROUNDS(F, k, i)                                                                       \
    ROUND(a, b, c, d, e, F, k, i);                                                                 \
    ROUND(e, a, b, c, d, F, k, i + 1);                                                             \
    ROUND(d, e, a, b, c, F, k, i + 2);                                                             \
    ROUND(c, d, e, a, b, F, k, i + 3);                                                             \
    ROUND(b, c, d, e, a, F, k, i + 4)

} // namespace

void sha1BlocksPortable(uint32_t* state, const uint8_t* blocks, size_t count) {
    for (; count; --count, blocks += 64) {
        // A window of 16 words is enough, as no round looks further back. Round 16 combines w[13],
        // w[8], w[2] and w[0] and overwrites w[0], whose old value no later round needs.
        uint32_t w[16];
        for (int i = 0; i < 16; ++i)
            w[i] = readBig32(blocks + 4 * i);
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
#pragma GCC unroll 4
        // The last pass covers rounds 15 to 19 and so crosses from loaded to computed message
        // words; ROUND tests this for each round.
        for (int i = 0; i < 20; i += 5) {
            FIVE_ROUNDS(choose, 0x5a827999u, i);
        }
#pragma GCC unroll 4
        for (int i = 20; i < 40; i += 5) {
            FIVE_ROUNDS(parity, 0x6ed9eba1u, i);
        }
#pragma GCC unroll 4
        for (int i = 40; i < 60; i += 5) {
            FIVE_ROUNDS(majority, 0x8f1bbcdcu, i);
        }
#pragma GCC unroll 4
        for (int i = 60; i < 80; i += 5) {
            FIVE_ROUNDS(parity, 0xca62c1d6u, i);
        }
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
    }
}

#undef FIVE_ROUNDS
#undef ROUND

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace {

// Lets these functions use the instructions without building the whole file for them, so they may
// be entered only after the processor check.
#define SHA_TARGET __attribute__((target("sha,ssse3,sse4.1")))

// The message words of rounds 4g to 4g + 3 from those of the four groups before.
SHA_TARGET inline __m128i nextMessage(__m128i w4, __m128i w3, __m128i w2, __m128i w1) {
    // For word t, sha1msg1 combines words t - 16 and t - 14, the XOR brings in t - 8, and sha1msg2
    // adds t - 3 and rotates by 1.
    return _mm_sha1msg2_epu32(_mm_xor_si128(_mm_sha1msg1_epu32(w4, w3), w2), w1);
}

// Four rounds with the function and constant of their fifth of the 80 (0 to 3), `e` holding E
// plus the message words; keeps the state before them, from which the next group's E comes.
template <int function>
SHA_TARGET inline void fourRounds(__m128i& abcd, __m128i& abcdBefore, __m128i e) {
    abcdBefore = abcd;
    // The instruction encodes `function` as an immediate, hence the template parameter.
    abcd = _mm_sha1rnds4_epu32(abcd, e, function);
}

VECTOR_ENTRY SHA_TARGET void blocksWithShaExtensions(uint32_t* state, const uint8_t* blocks,
                                                     size_t count) {
    // Message words and state lie with the first word in the highest lane.
    const __m128i reverse = _mm_set_epi64x(0x0001020304050607ULL, 0x08090a0b0c0d0e0fULL);
    // Shuffle 0x1B reverses the four lanes, so state[0] moves from the lowest to the highest.
    __m128i abcd =
        _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
    // E sits alone in the highest lane, so adding the first group's words changes just the word of
    // round 0.
    __m128i e0 = _mm_set_epi32(int(state[4]), 0, 0, 0);

    for (; count; --count, blocks += 64) {
        const __m128i abcdSaved = abcd, eSaved = e0;
        __m128i w[4], previous;
        for (int g = 0; g < 4; ++g)
            w[g] = _mm_shuffle_epi8(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * g)), reverse);
        // The first group adds E itself; every later group derives E from the state four
        // rounds back.
        fourRounds<0>(abcd, previous, _mm_add_epi32(e0, w[0]));
#pragma GCC unroll 19
        // Slot g & 3 holds the group four back and is the one to replace: at g = 4, w[0] changes
        // from words 0 to 3 into words 16 to 19.
        for (int g = 1; g < 20; ++g) {
            if (g >= 4)
                w[g & 3] = nextMessage(w[g & 3], w[(g + 1) & 3], w[(g + 2) & 3], w[(g + 3) & 3]);
            // The A of four rounds ago, rotated left by 30, is the present E; sha1nexte does that
            // rotation and adds it to the group's first word.
            const __m128i e = _mm_sha1nexte_epu32(previous, w[g & 3]);
            if (g < 5)
                fourRounds<0>(abcd, previous, e);
            else if (g < 10)
                fourRounds<1>(abcd, previous, e);
            else if (g < 15)
                fourRounds<2>(abcd, previous, e);
            else
                fourRounds<3>(abcd, previous, e);
        }
        // The same step yields the final E and adds the E from before the block. The lower lanes
        // stay zero, as the next block's first group needs.
        e0 = _mm_sha1nexte_epu32(previous, eSaved);
        abcd = _mm_add_epi32(abcd, abcdSaved);
    }

    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
    state[4] = uint32_t(_mm_extract_epi32(e0, 3));
}

#undef SHA_TARGET

} // namespace

Sha1Blocks sha1BlocksWithShaExtensions() {
    return cpuHasShaExtensions() ? blocksWithShaExtensions : nullptr;
}
#else
Sha1Blocks sha1BlocksWithShaExtensions() {
    return nullptr;
}
#endif

void sha1Init(Sha1Context& context) {
    static constexpr uint32_t initial[5] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476,
                                            0xc3d2e1f0};
    for (int i = 0; i < 5; ++i)
        context.state[i] = initial[i];
    context.count = 0;
    const Sha1Blocks fast = sha1BlocksWithShaExtensions();
    // The portable routine is the fallback, so context.blocks is not null after initialisation.
    context.blocks = fast ? fast : sha1BlocksPortable;
}

void sha1Update(Sha1Context& context, const uint8_t* data, size_t count) {
    blockHashUpdate(context, data, count);
}

void sha1Final(Sha1Context& context, Sha1Digest& digest) {
    blockHashFinish(context, 8);
    writeBig(digest.data(), context.state, 5);
}
