/*
 * Computes SHA-512 over 128-byte blocks with one of four routines that give the same result:
 * portable C++, SSSE3, AVX2 and AVX-512VL. The vector routines compute message words plus round
 * constants in vector registers and store them in a buffer `wk` from which the rounds read. On
 * 64-bit x86 the rounds themselves stay scalar, on 32-bit x86 they use vector registers too. Two
 * blocks may share one schedule computation, but their rounds run one after the other, since the
 * second needs the state the first leaves. sha512Init picks the routine; the shared block-hash
 * code buffers and pads.
 */
#include "hash/sha512.h"

#include "hash/block_hash.h"
#include "hash/cpu_features.h"

namespace {

// The first 64 bits of the fractional parts of the cube roots of the first 80 primes.
constexpr uint64_t roundConstants[80] = {
    0x428a2f98d728ae22, 0x7137449123ef65cd, 0xb5c0fbcfec4d3b2f, 0xe9b5dba58189dbbc,
    0x3956c25bf348b538, 0x59f111f1b605d019, 0x923f82a4af194f9b, 0xab1c5ed5da6d8118,
    0xd807aa98a3030242, 0x12835b0145706fbe, 0x243185be4ee4b28c, 0x550c7dc3d5ffb4e2,
    0x72be5d74f27b896f, 0x80deb1fe3b1696b1, 0x9bdc06a725c71235, 0xc19bf174cf692694,
    0xe49b69c19ef14ad2, 0xefbe4786384f25e3, 0x0fc19dc68b8cd5b5, 0x240ca1cc77ac9c65,
    0x2de92c6f592b0275, 0x4a7484aa6ea6e483, 0x5cb0a9dcbd41fbd4, 0x76f988da831153b5,
    0x983e5152ee66dfab, 0xa831c66d2db43210, 0xb00327c898fb213f, 0xbf597fc7beef0ee4,
    0xc6e00bf33da88fc2, 0xd5a79147930aa725, 0x06ca6351e003826f, 0x142929670a0e6e70,
    0x27b70a8546d22ffc, 0x2e1b21385c26c926, 0x4d2c6dfc5ac42aed, 0x53380d139d95b3df,
    0x650a73548baf63de, 0x766a0abb3c77b2a8, 0x81c2c92e47edaee6, 0x92722c851482353b,
    0xa2bfe8a14cf10364, 0xa81a664bbc423001, 0xc24b8b70d0f89791, 0xc76c51a30654be30,
    0xd192e819d6ef5218, 0xd69906245565a910, 0xf40e35855771202a, 0x106aa07032bbd1b8,
    0x19a4c116b8d2d0c8, 0x1e376c085141ab53, 0x2748774cdf8eeb99, 0x34b0bcb5e19b48a8,
    0x391c0cb3c5c95a63, 0x4ed8aa4ae3418acb, 0x5b9cca4f7763e373, 0x682e6ff3d6b2b8a3,
    0x748f82ee5defb2fc, 0x78a5636f43172f60, 0x84c87814a1f0ab72, 0x8cc702081a6439ec,
    0x90befffa23631e28, 0xa4506cebde82bde9, 0xbef9a3f7b2c67915, 0xc67178f2e372532b,
    0xca273eceea26619c, 0xd186b8c721c0c207, 0xeada7dd6cde0eb1e, 0xf57d4f7fee6ed178,
    0x06f067aa72176fba, 0x0a637dc5a2c898a6, 0x113f9804bef90dae, 0x1b710b35131c471b,
    0x28db77f523047d84, 0x32caab7b40c72493, 0x3c9ebe0a15c9bebc, 0x431d67c49c100d4c,
    0x4cc5d4becb3e42b6, 0x597f299cfc657e2a, 0x5fcb6fab3ad6faec, 0x6c44198c4a475817,
};

// n has to be 1 to 63, since a shift by 64 is undefined. Overloads for vector registers follow
// under the same name.
inline uint64_t rotateRight(uint64_t x, int n) {
    return (x >> n) | (x << (64 - n));
}

// One round over the message word plus round constant `wk`; the caller rotates the roles of the
// eight words instead of moving them. Majority is b ^ ((a ^ b) & (b ^ c)), and this round's
// a ^ b is the next one's b ^ c, carried in `bc`.
#define ROUND(a, b, c, d, e, f, g, h, wk)                                                          \
    do {                                                                                           \
        const uint64_t t = ((h + (wk)) + (g ^ (e & (f ^ g)))) +                                    \
                           (rotateRight(e, 14) ^ rotateRight(e, 18) ^ rotateRight(e, 41));         \
        const uint64_t ab = a ^ b;                                                                 \
        d += t;                                                                                    \
        h = t + (rotateRight(a, 28) ^ rotateRight(a, 34) ^ rotateRight(a, 39)) + (b ^ (ab & bc));  \
        bc = ab;                                                                                   \
    } while (0)

// Taking the round and the word source as parameters lets all the block routines share this
// rotation of names. The WK of the portable routine updates the message window, so a round macro
// must evaluate `wk` exactly once and the rounds must stay in ascending order. The eighth round
// leaves b ^ c in `bc`, under the names the next eight rounds start with.
#define EIGHT_ROUNDS(ROUND, WK, i)                                                                 \
    ROUND(a, b, c, d, e, f, g, h, WK(i));                                                          \
    ROUND(h, a, b, c, d, e, f, g, WK((i) + 1));                                                    \
    ROUND(g, h, a, b, c, d, e, f, WK((i) + 2));                                                    \
    ROUND(f, g, h, a, b, c, d, e, WK((i) + 3));                                                    \
    ROUND(e, f, g, h, a, b, c, d, WK((i) + 4));                                                    \
    ROUND(d, e, f, g, h, a, b, c, WK((i) + 5));                                                    \
    ROUND(c, d, e, f, g, h, a, b, WK((i) + 6));                                                    \
    ROUND(b, c, d, e, f, g, h, a, WK((i) + 7))

// Expects the words under their first names, which holds after 80 rounds because 80 is a multiple
// of eight. The sums wrap modulo 2^64.
inline void addState(uint64_t* state, uint64_t a, uint64_t b, uint64_t c, uint64_t d, uint64_t e,
                     uint64_t f, uint64_t g, uint64_t h) {
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

// The message word of round i in the 16-word window, computed in place from round 16 on.
inline uint64_t messageWord(uint64_t* w, int i) {
    // The slot still holds word i - 16, hence the +=. Round 16 adds terms from w[1], w[9] and
    // w[14] to w[0]. Calling this twice for one round, or out of order, would spoil the window for
    // the rounds after it.
    if (i >= 16) {
        const uint64_t x = w[(i - 15) & 15], y = w[(i - 2) & 15];
        w[i & 15] += (rotateRight(x, 1) ^ rotateRight(x, 8) ^ (x >> 7)) + w[(i - 7) & 15] +
                     (rotateRight(y, 19) ^ rotateRight(y, 61) ^ (y >> 6));
    }
    return w[i & 15];
}

} // namespace

void sha512BlocksPortable(uint64_t* state, const uint8_t* blocks, size_t count) {
    for (; count; --count, blocks += 128) {
        uint64_t w[16];
        for (int i = 0; i < 16; ++i)
            w[i] = readBig64(blocks + 8 * i);
        uint64_t a = state[0], b = state[1], c = state[2], d = state[3];
        uint64_t e = state[4], f = state[5], g = state[6], h = state[7];
        // Seeds the value that the first round's majority expects from a round before it. Without
        // it the first round of every block would be wrong.
        uint64_t bc = b ^ c;
#define WK(i) (roundConstants[i] + messageWord(w, i))
#pragma GCC unroll 10
        for (int i = 0; i < 80; i += 8) {
            EIGHT_ROUNDS(ROUND, WK, i);
        }
#undef WK
        addState(state, a, b, c, d, e, f, g, h);
    }
}

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace {

// Allows SSSE3 in the marked functions without requiring it of the whole file, so they may be
// entered only after cpuHasSsse3.
#define VECTOR_TARGET __attribute__((target("ssse3")))

// SSE has no 64-bit rotate, so this takes two shifts and an OR, applied to both lanes alike.
VECTOR_TARGET inline __m128i rotateRight(__m128i x, int n) {
    return _mm_or_si128(_mm_srli_epi64(x, n), _mm_slli_epi64(x, 64 - n));
}

// Message words 2p and 2p + 1 plus their round constants into wk, from the last 16 words, which
// x holds two to a register (words 2q and 2q + 1 in x[q % 8]).
VECTOR_TARGET inline void schedulePair(__m128i (&x)[8], int p, uint64_t* wk) {
    // Pairs 0 to 7 are the message itself, already in x. From 8 on, pair p is computed and
    // replaces pair p - 8 in the same register, so pairs have to be made in ascending order.
    if (p >= 8) {
        // Two words can be made at once because the newest input lies two words back: words 16 and
        // 17 need words 14 and 15, not each other.
        const __m128i w16 = x[p & 7], w2 = x[(p - 1) & 7];
        // Words t - 15 and t - 7 straddle two registers, so the upper word of one is joined to the
        // lower word of the next. For p = 8, w15 becomes words 1 and 2 from x[0] and x[1], and w7
        // words 9 and 10 from x[4] and x[5].
        const __m128i w15 = _mm_alignr_epi8(x[(p - 7) & 7], w16, 8);
        const __m128i w7 = _mm_alignr_epi8(x[(p - 3) & 7], x[(p - 4) & 7], 8);
        const __m128i s0 = _mm_xor_si128(_mm_xor_si128(rotateRight(w15, 1), rotateRight(w15, 8)),
                                         _mm_srli_epi64(w15, 7));
        const __m128i s1 = _mm_xor_si128(_mm_xor_si128(rotateRight(w2, 19), rotateRight(w2, 61)),
                                         _mm_srli_epi64(w2, 6));
        x[p & 7] = _mm_add_epi64(_mm_add_epi64(w16, s0), _mm_add_epi64(w7, s1));
    }
    // The constants are declared without special alignment, so they need the unaligned load. The
    // store below is an aligned one and relies on `wk` being aligned to 16 bytes, as the callers
    // declare it.
    const __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(roundConstants + 2 * p));
    _mm_store_si128(reinterpret_cast<__m128i*>(wk + 2 * p), _mm_add_epi64(x[p & 7], k));
}

VECTOR_TARGET inline void loadMessage(const uint8_t* block, __m128i (&x)[8], uint64_t* wk) {
    // Reverses the bytes within each 64-bit word and keeps the earlier word in the low lane, where
    // schedulePair expects it.
    const __m128i byteSwap = _mm_set_epi64x(0x08090a0b0c0d0e0fULL, 0x0001020304050607ULL);
    for (int p = 0; p < 8; ++p) {
        x[p] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * p)),
                                byteSwap);
        // With p below 8 this just adds the constants and stores, so after the loop wk[0] to
        // wk[15] are ready and x holds the words the rest of the schedule grows from.
        schedulePair(x, p, wk);
    }
}

#if defined(__x86_64__)
// The message schedule runs in vector registers, eight words ahead of the scalar rounds, so
// that it fills the units the rounds' long chain of dependencies leaves idle.
VECTOR_ENTRY VECTOR_TARGET void blocksWithVectors(uint64_t* state, const uint8_t* blocks,
                                                  size_t count) {
    for (; count; --count, blocks += 128) {
        alignas(16) uint64_t wk[80];
        __m128i x[8];
        loadMessage(blocks, x, wk);
        uint64_t a = state[0], b = state[1], c = state[2], d = state[3];
        uint64_t e = state[4], f = state[5], g = state[6], h = state[7];
        uint64_t bc = b ^ c;
#define WK(i) wk[i]
#pragma GCC unroll 10
        for (int i = 0; i < 80; i += 8) {
            // Each pass makes four pairs before its rounds. At i = 0 these are pairs 8 to 11,
            // words 16 to 23, while the rounds use words 0 to 7. At i = 56 they are words 72 to
            // 79, the last ones, so the passes at 64 and 72 have nothing left to schedule.
            if (i + 16 < 80)
                for (int p = (i + 16) / 2; p < (i + 24) / 2; ++p)
                    schedulePair(x, p, wk);
            EIGHT_ROUNDS(ROUND, WK, i);
        }
#undef WK
        addState(state, a, b, c, d, e, f, g, h);
    }
}
#else
// A 32-bit processor's registers each hold half a word, so the rounds run in the low lanes of
// vector registers as well, whose 64-bit adds and shifts take one instruction each.
#define VECTOR_ROUND_WITH(rotate, a, b, c, d, e, f, g, h, wk)                                      \
    do {                                                                                           \
        __m128i t = _mm_add_epi64(_mm_add_epi64(h, wk),                                            \
                                  _mm_xor_si128(g, _mm_and_si128(e, _mm_xor_si128(f, g))));        \
        t = _mm_add_epi64(                                                                         \
            t, _mm_xor_si128(_mm_xor_si128(rotate(e, 14), rotate(e, 18)), rotate(e, 41)));         \
        const __m128i ab = _mm_xor_si128(a, b);                                                    \
        d = _mm_add_epi64(d, t);                                                                   \
        h = _mm_add_epi64(                                                                         \
            _mm_add_epi64(                                                                         \
                t, _mm_xor_si128(_mm_xor_si128(rotate(a, 28), rotate(a, 34)), rotate(a, 39))),     \
            _mm_xor_si128(b, _mm_and_si128(ab, bc)));                                              \
        bc = ab;                                                                                   \
    } while (0)
// With __m128i arguments the name rotateRight resolves to the vector overload.
#define VECTOR_ROUND(a, b, c, d, e, f, g, h, wk)                                                   \
    VECTOR_ROUND_WITH(rotateRight, a, b, c, d, e, f, g, h, wk)

// Puts one word in the low lane and zeroes the high one. The rounds compute in both lanes, but the
// high lane's results are not stored.
VECTOR_TARGET inline __m128i load(const uint64_t* word) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(word));
}

VECTOR_ENTRY VECTOR_TARGET void blocksWithVectors(uint64_t* state, const uint8_t* blocks,
                                                  size_t count) {
    // The state stays in registers from block to block and goes back to memory once, after the
    // last. With a count of zero it is written back unchanged.
    __m128i a = load(state), b = load(state + 1), c = load(state + 2), d = load(state + 3);
    __m128i e = load(state + 4), f = load(state + 5), g = load(state + 6), h = load(state + 7);
    for (; count; --count, blocks += 128) {
        alignas(16) uint64_t wk[80];
        __m128i x[8];
        loadMessage(blocks, x, wk);
        // loadMessage has made pairs 0 to 7; this finishes all 80 words before the first round,
        // unlike the 64-bit routine, which interleaves the two.
        for (int p = 8; p < 40; ++p)
            schedulePair(x, p, wk);
        // The rounds overwrite all eight words, so the values from before the block are kept for
        // the additions that follow them.
        const __m128i a0 = a, b0 = b, c0 = c, d0 = d, e0 = e, f0 = f, g0 = g, h0 = h;
        __m128i bc = _mm_xor_si128(b, c);
#define WK(i) load(wk + (i))
#pragma GCC unroll 10
        for (int i = 0; i < 80; i += 8) {
            EIGHT_ROUNDS(VECTOR_ROUND, WK, i);
        }
#undef WK
        a = _mm_add_epi64(a, a0);
        b = _mm_add_epi64(b, b0);
        c = _mm_add_epi64(c, c0);
        d = _mm_add_epi64(d, d0);
        e = _mm_add_epi64(e, e0);
        f = _mm_add_epi64(f, f0);
        g = _mm_add_epi64(g, g0);
        h = _mm_add_epi64(h, h0);
    }
    const __m128i words[8] = {a, b, c, d, e, f, g, h};
    // Stores the low lanes alone, eight bytes for each state word.
    for (int i = 0; i < 8; ++i)
        _mm_storel_epi64(reinterpret_cast<__m128i*>(state + i), words[i]);
}
#endif

// AVX2 runs the message schedule of two blocks at once, the first block's words in the low
// half of each register and the second's in the high.
#if defined(__x86_64__)
#define AVX2_TARGET __attribute__((target("avx2,bmi2")))
// The 64-bit targets include BMI2, whose rotates and shifts suit the scalar rounds. The features
// named here have to agree with the processor tests in sha512BlocksWithAvx2 and
// sha512BlocksWithAvx512, or a routine could run on a processor that lacks one of its
// instructions.
#define AVX512_TARGET __attribute__((target("avx2,bmi2,avx512f,avx512vl")))
#else
// The 32-bit rounds run in vector registers, so these targets do without BMI2, and so do the
// 32-bit tests.
#define AVX2_TARGET __attribute__((target("avx2")))
#define AVX512_TARGET __attribute__((target("avx2,avx512f,avx512vl")))
#endif

// The shifts act on each 64-bit lane by itself, so the words of the two blocks do not mix.
AVX2_TARGET inline __m256i rotateRight(__m256i x, int n) {
    return _mm256_or_si256(_mm256_srli_epi64(x, n), _mm256_slli_epi64(x, 64 - n));
}

// Step p of the schedule of the blocks `first` and `second`, with ROTATE(x, n) rotating each
// lane: words 2p and 2p + 1 of both, read from the blocks below p = 8 and computed from the last
// 16 (which y holds, words 2q and 2q + 1 in y[q % 8]) above, plus their round constants into
// wk[4p, 4p + 4), the first block's two, then the second's. The rounds read them from there:
// left to itself, GCC would move each word to a general register from the vector it was
// computed in instead, which costs more than the store and the load.
#define SCHEDULE_STEP_WITH(ROTATE)                                                                 \
    if (p < 8) {                                                                                   \
        const __m256i byteSwap = _mm256_set_epi64x(0x08090a0b0c0d0e0fULL, 0x0001020304050607ULL,   \
                                                   0x08090a0b0c0d0e0fULL, 0x0001020304050607ULL);  \
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + 16 * p));     \
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second + 16 * p));   \
        y[p] = _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1),  \
                                   byteSwap);                                                      \
    } else {                                                                                       \
        const __m256i w16 = y[p & 7], w2 = y[(p - 1) & 7];                                         \
        const __m256i w15 = _mm256_alignr_epi8(y[(p - 7) & 7], w16, 8);                            \
        const __m256i w7 = _mm256_alignr_epi8(y[(p - 3) & 7], y[(p - 4) & 7], 8);                  \
        const __m256i s0 = _mm256_xor_si256(_mm256_xor_si256(ROTATE(w15, 1), ROTATE(w15, 8)),      \
                                            _mm256_srli_epi64(w15, 7));                            \
        const __m256i s1 = _mm256_xor_si256(_mm256_xor_si256(ROTATE(w2, 19), ROTATE(w2, 61)),      \
                                            _mm256_srli_epi64(w2, 6));                             \
        y[p & 7] = _mm256_add_epi64(_mm256_add_epi64(w16, s0), _mm256_add_epi64(w7, s1));          \
    }                                                                                              \
    const __m256i k = _mm256_broadcastsi128_si256(                                                 \
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(roundConstants + 2 * p)));                \
    _mm256_store_si256(reinterpret_cast<__m256i*>(wk + 4 * p), _mm256_add_epi64(y[p & 7], k));     \
    asm volatile("" ::: "memory")

// Steps have to run from p = 0 upwards, since y keeps just the last 16 words of each block.
// `first` and `second` are read while p is below 8, so later steps may pass null. `wk` must be
// aligned to 32 bytes for the aligned store. Step 9 writes wk[36] to wk[39]: words 18 and 19 of
// the first block, then the same two of the second.
AVX2_TARGET inline void scheduleStep(__m256i (&y)[8], int p, const uint8_t* first,
                                     const uint8_t* second, uint64_t* wk) {
    // The byte shifts in the step work within each 128-bit half, which gives each block the same
    // joining of neighbouring pairs that schedulePair does for one.
    SCHEDULE_STEP_WITH(rotateRight);
}

// AVX-512VL rotates a lane in one instruction where AVX2 takes three.
#define ROTATE_ONCE(x, n) _mm256_ror_epi64(x, n)
// A function of its own, because the target attribute applies to a whole function. Its results and
// its rules on order, null and alignment are those of scheduleStep.
AVX512_TARGET inline void scheduleStepRotating(__m256i (&y)[8], int p, const uint8_t* first,
                                               const uint8_t* second, uint64_t* wk) {
    SCHEDULE_STEP_WITH(ROTATE_ONCE);
}
#undef ROTATE_ONCE
#undef SCHEDULE_STEP_WITH

// Word i of the first block (half 0) or of the second (half 1) in the schedule of a pair.
#define PAIRED_WORD(i, half) (((i) >> 1) * 4 + 2 * (half) + ((i)&1))

#if defined(__x86_64__)
// The schedule runs with the scheduling step `step` beside the scalar rounds, half of a pair's
// beside each of its blocks: the second half of this pair's with the first block, eight words
// or more ahead of its rounds, and the first half of the next pair's with the second block, into
// the other buffer. A last odd block fills both halves of its schedule and its rounds run once;
// the last pair's second block schedules that pair over again, unused.
#define PAIRS_BESIDE_ROUNDS(step)                                                                  \
    if (!count)                                                                                    \
        return;                                                                                    \
    alignas(32) uint64_t wk[2][160];                                                               \
    __m256i y[8];                                                                                  \
    {                                                                                              \
        const uint8_t* second = count > 1 ? blocks + 128 : blocks;                                 \
        _Pragma("GCC unroll 20") for (int p = 0; p < 20; ++p) step(y, p, blocks, second, wk[0]);   \
    }                                                                                              \
    for (int now = 0;; now ^= 1) {                                                                 \
        uint64_t* const current = wk[now];                                                         \
        uint64_t a = state[0], b = state[1], c = state[2], d = state[3];                           \
        uint64_t e = state[4], f = state[5], g = state[6], h = state[7];                           \
        uint64_t bc = b ^ c;                                                                       \
        _Pragma("GCC unroll 10") for (int i = 0; i < 80; i += 8) {                                 \
            step(y, 20 + i / 4, nullptr, nullptr, current);                                        \
            step(y, 21 + i / 4, nullptr, nullptr, current);                                        \
            EIGHT_ROUNDS(ROUND, FIRST_WK, i);                                                      \
        }                                                                                          \
        addState(state, a, b, c, d, e, f, g, h);                                                   \
        if (count == 1)                                                                            \
            break;                                                                                 \
        const uint8_t* const first = count > 2 ? blocks + 256 : blocks;                            \
        const uint8_t* const second = count > 3 ? first + 128 : first;                             \
        a = state[0], b = state[1], c = state[2], d = state[3];                                    \
        e = state[4], f = state[5], g = state[6], h = state[7];                                    \
        bc = b ^ c;                                                                                \
        _Pragma("GCC unroll 10") for (int i = 0; i < 80; i += 8) {                                 \
            step(y, i / 4, first, second, wk[now ^ 1]);                                            \
            step(y, i / 4 + 1, first, second, wk[now ^ 1]);                                        \
            EIGHT_ROUNDS(ROUND, SECOND_WK, i);                                                     \
        }                                                                                          \
        addState(state, a, b, c, d, e, f, g, h);                                                   \
        if (count == 2)                                                                            \
            break;                                                                                 \
        count -= 2;                                                                                \
        blocks += 256;                                                                             \
    }
// These two work only inside PAIRS_BESIDE_ROUNDS, whose local `current` they name. Word 5 is
// current[9] for the first block and current[11] for the second.
#define FIRST_WK(i) current[PAIRED_WORD(i, 0)]
#define SECOND_WK(i) current[PAIRED_WORD(i, 1)]

// Take five blocks. Steps 0 to 19 for blocks 0 and 1 go into wk[0] up front. Block 0's rounds run
// beside steps 20 to 39 of that pair, block 1's beside steps 0 to 19 of blocks 2 and 3, which go
// into wk[1]. After two such swaps block 4, paired with itself, runs its rounds and the loop ends.
VECTOR_ENTRY AVX2_TARGET void blocksWithAvx2(uint64_t* state, const uint8_t* blocks, size_t count) {
    // Two buffers are needed because the second block's rounds still read one while the next pair
    // fills the other. One y is enough, as a pair's 40 steps are done before the next pair's step
    // 0. Within a pass the steps must precede the rounds: at i = 72, steps 38 and 39 make words 76
    // to 79, which the rounds of that same pass use.
    PAIRS_BESIDE_ROUNDS(scheduleStep);
}

// With exactly two blocks left, the steps beside the second read the current first block again
// instead of the next pair, which keeps the reads within the input. A count of zero returns before
// any block is read.
VECTOR_ENTRY AVX512_TARGET void blocksWithAvx512(uint64_t* state, const uint8_t* blocks,
                                                 size_t count) {
    // Just the schedule gains the one-instruction rotate here; the rounds are the same scalar ones
    // as in blocksWithAvx2.
    PAIRS_BESIDE_ROUNDS(scheduleStepRotating);
}
#undef SECOND_WK
#undef FIRST_WK
#undef PAIRS_BESIDE_ROUNDS
#else
// The rounds in the low lanes of vector registers, as in the SSE path, now in AVX's
// three-operand forms, with the round `ROUND` and the scheduling step `step`; the pair's whole
// schedule goes first.
#define PAIRED_WK(i) load(wk + PAIRED_WORD(i, half))
// For three blocks, `done` is 2 and then 1. In the second pass the address of the second block
// works out to `blocks` itself, so the lone block fills both halves of the schedule without
// reading past the input, and the loop over `half` runs its rounds once. The second half of a full
// pair starts from the registers the first one left, which keeps the blocks chained.
#define PAIRS_IN_VECTORS(ROUND, step)                                                              \
    __m128i a = load(state), b = load(state + 1), c = load(state + 2), d = load(state + 3);        \
    __m128i e = load(state + 4), f = load(state + 5), g = load(state + 6), h = load(state + 7);    \
    while (count) {                                                                                \
        const size_t done = count > 1 ? 2 : 1;                                                     \
        alignas(32) uint64_t wk[160];                                                              \
        __m256i y[8];                                                                              \
        _Pragma("GCC unroll 40") for (int p = 0; p < 40; ++p)                                      \
            step(y, p, blocks, blocks + 128 * (done - 1), wk);                                     \
        for (size_t half = 0; half < done; ++half) {                                               \
            const __m128i a0 = a, b0 = b, c0 = c, d0 = d, e0 = e, f0 = f, g0 = g, h0 = h;          \
            __m128i bc = _mm_xor_si128(b, c);                                                      \
            _Pragma("GCC unroll 10") for (int i = 0; i < 80; i += 8) {                             \
                EIGHT_ROUNDS(ROUND, PAIRED_WK, i);                                                 \
            }                                                                                      \
            a = _mm_add_epi64(a, a0);                                                              \
            b = _mm_add_epi64(b, b0);                                                              \
            c = _mm_add_epi64(c, c0);                                                              \
            d = _mm_add_epi64(d, d0);                                                              \
            e = _mm_add_epi64(e, e0);                                                              \
            f = _mm_add_epi64(f, f0);                                                              \
            g = _mm_add_epi64(g, g0);                                                              \
            h = _mm_add_epi64(h, h0);                                                              \
        }                                                                                          \
        count -= done;                                                                             \
        blocks += 128 * done;                                                                      \
    }                                                                                              \
    const __m128i words[8] = {a, b, c, d, e, f, g, h};                                             \
    for (int i = 0; i < 8; ++i)                                                                    \
        _mm_storel_epi64(reinterpret_cast<__m128i*>(state + i), words[i]);

VECTOR_ENTRY AVX2_TARGET void blocksWithAvx2(uint64_t* state, const uint8_t* blocks, size_t count) {
    // Passing VECTOR_ROUND as the ROUND parameter replaces the scalar macro of that name inside
    // the body.
    PAIRS_IN_VECTORS(VECTOR_ROUND, scheduleStep);
}

// The rounds rotate six times each, in one instruction each with AVX-512VL.
#define ROTATE_ONCE(x, n) _mm_ror_epi64(x, n)
// The same round as VECTOR_ROUND with another rotate, so the two cannot drift apart in their
// arithmetic.
#define ROTATING_ROUND(a, b, c, d, e, f, g, h, wk)                                                 \
    VECTOR_ROUND_WITH(ROTATE_ONCE, a, b, c, d, e, f, g, h, wk)

VECTOR_ENTRY AVX512_TARGET void blocksWithAvx512(uint64_t* state, const uint8_t* blocks,
                                                 size_t count) {
    // Here both the schedule and the rounds use the one-instruction rotate.
    PAIRS_IN_VECTORS(ROTATING_ROUND, scheduleStepRotating);
}
#undef ROTATING_ROUND
#undef ROTATE_ONCE
#undef PAIRS_IN_VECTORS
#undef PAIRED_WK
#undef VECTOR_ROUND
#undef VECTOR_ROUND_WITH
#endif

#undef PAIRED_WORD
#undef AVX512_TARGET
#undef AVX2_TARGET
#undef VECTOR_TARGET

} // namespace

// A null from this or the next two functions means that the processor cannot run the routine, so a
// caller has to test the result before using it.
Sha512Blocks sha512BlocksWithVectors() {
    return cpuHasSsse3() ? blocksWithVectors : nullptr;
}

Sha512Blocks sha512BlocksWithAvx2() {
#if defined(__x86_64__)
    // The 64-bit routine is built for both features, so both have to be present; with one missing,
    // it could stop on an illegal instruction.
    return cpuHasAvx2() && cpuHasBmi2() ? blocksWithAvx2 : nullptr;
#else
    // The 32-bit routine is built without BMI2, so asking for it would turn away processors that
    // can run it.
    return cpuHasAvx2() ? blocksWithAvx2 : nullptr;
#endif
}

Sha512Blocks sha512BlocksWithAvx512() {
#if defined(__x86_64__)
    // AVX2 and BMI2 are tested along with AVX-512VL because the routine's target names them as
    // well.
    return cpuHasAvx2() && cpuHasAvx512Vl() && cpuHasBmi2() ? blocksWithAvx512 : nullptr;
#else
    return cpuHasAvx2() && cpuHasAvx512Vl() ? blocksWithAvx512 : nullptr;
#endif
}
#else
// On processors other than x86 these three return null, so sha512Init needs no conditional code
// and ends at the portable routine.
Sha512Blocks sha512BlocksWithVectors() {
    return nullptr;
}

Sha512Blocks sha512BlocksWithAvx2() {
    return nullptr;
}

Sha512Blocks sha512BlocksWithAvx512() {
    return nullptr;
}
#endif

#undef EIGHT_ROUNDS
#undef ROUND

void sha512Init(Sha512Context& context) {
    static constexpr uint64_t initial[8] = {
        0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b, 0xa54ff53a5f1d36f1,
        0x510e527fade682d1, 0x9b05688c2b3e6c1f, 0x1f83d9abfb41bd6b, 0x5be0cd19137e2179,
    };
    for (int i = 0; i < 8; ++i)
        context.state[i] = initial[i];
    context.count = 0;
    // The search runs once, at the first call, and later contexts reuse its result; C++ lets one
    // thread initialise a local static while others wait. The order is the order of preference,
    // with each null passing on to the next routine.
    static const Sha512Blocks fastest = [] {
        if (const Sha512Blocks avx512 = sha512BlocksWithAvx512())
            return avx512;
        if (const Sha512Blocks avx2 = sha512BlocksWithAvx2())
            return avx2;
        const Sha512Blocks vectors = sha512BlocksWithVectors();
        // The portable routine needs no processor check, so `fastest` cannot be null.
        return vectors ? vectors : sha512BlocksPortable;
    }();
    context.blocks = fastest;
}

void sha512Update(Sha512Context& context, const uint8_t* data, size_t count) {
    blockHashUpdate(context, data, count);
}

void sha512Final(Sha512Context& context, Sha512Digest& digest) {
    // SHA-512 ends its padding with a 16-byte length, where the hashes with 64-byte blocks use 8.
    // The call compresses the last data, so it has to come before the state is read.
    blockHashFinish(context, 16);
    // Eight words of eight bytes, high byte first, fill the 64-byte digest.
    writeBig(digest.data(), context.state, 8);
}
