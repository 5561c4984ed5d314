/*
 * Computes SHA-256 with either a portable block routine or one built on the x86 SHA instructions.
 * sha256Init makes the choice from a processor check and stores it in context.blocks; sha256Update
 * and sha256Final rely on the shared block-hash code for buffering and padding. Both routines read
 * and write the state as eight words in the order a to h, and the x86 one rearranges them on entry
 * and back on exit. Blocks must be compressed in message order, since each starts from the state
 * the last one left.
 */
#include "hash/sha256.h"

#include "hash/block_hash.h"
#include "hash/cpu_features.h"

namespace {

// The first 32 bits of the fractional parts of the cube roots of the first 64 primes.
alignas(16) constexpr uint32_t roundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// n has to be 1 to 31, since a shift by 32 is undefined.
inline uint32_t rotateRight(uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

// One round; the caller rotates the roles of the eight words instead of moving them. The
// message word of rounds 16 and up is computed in place in the 16-word window.
#define ROUND(a, b, c, d, e, f, g, h, i)                                                           \
    do {                                                                                           \
        if ((i) >= 16)                                                                             \
            w[(i)&15] += (rotateRight(w[((i)-2) & 15], 17) ^ rotateRight(w[((i)-2) & 15], 19) ^    \
                          (w[((i)-2) & 15] >> 10)) +                                               \
                         w[((i)-7) & 15] +                                                         \
                         (rotateRight(w[((i)-15) & 15], 7) ^ rotateRight(w[((i)-15) & 15], 18) ^   \
                          (w[((i)-15) & 15] >> 3));                                                \
        const uint32_t t = h + (rotateRight(e, 6) ^ rotateRight(e, 11) ^ rotateRight(e, 25)) +     \
                           (g ^ (e & (f ^ g))) + roundConstants[(i)] + w[(i)&15];                  \
        d += t;                                                                                    \
        h = t + (rotateRight(a, 2) ^ rotateRight(a, 13) ^ rotateRight(a, 22)) +                    \
            ((a & b) | (c & (a | b)));                                                             \
    } while (0)

} // namespace

void sha256BlocksPortable(uint32_t* state, const uint8_t* blocks, size_t count) {
    for (; count; --count, blocks += 64) {
        // Just the last 16 message words are kept. Round 16 adds terms from w[14], w[9] and w[1]
        // to w[0], which until then still holds word 0, the one 16 rounds back.
        uint32_t w[16];
        for (int i = 0; i < 16; ++i)
            w[i] = readBig32(blocks + 4 * i);
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
#pragma GCC unroll 8
        // Eight rounds return each name to its first role, so every pass can use the same eight
        // lines.
        for (int i = 0; i < 64; i += 8) {
            ROUND(a, b, c, d, e, f, g, h, i);
            ROUND(h, a, b, c, d, e, f, g, i + 1);
            ROUND(g, h, a, b, c, d, e, f, i + 2);
            ROUND(f, g, h, a, b, c, d, e, i + 3);
            ROUND(e, f, g, h, a, b, c, d, i + 4);
            ROUND(d, e, f, g, h, a, b, c, i + 5);
            ROUND(c, d, e, f, g, h, a, b, i + 6);
            ROUND(b, c, d, e, f, g, h, a, i + 7);
        }
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }
}

#undef ROUND

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace {

// Confines the special instructions to the functions marked with it, which may be entered only
// after cpuHasShaExtensions has said yes.
#define SHA_TARGET __attribute__((target("sha,ssse3,sse4.1")))

// The message words of rounds 4g to 4g + 3 from those of the four groups before.
SHA_TARGET inline __m128i nextMessage(__m128i w4, __m128i w3, __m128i w2, __m128i w1) {
    // sha256msg1 adds the term of word t - 15 to word t - 16, and the shifted pair supplies word t
    // - 7: for group 4 it yields words 9 to 12 from w2 (8 to 11) and w1 (12 to 15).
    const __m128i x = _mm_add_epi32(_mm_sha256msg1_epu32(w4, w3), _mm_alignr_epi8(w1, w2, 4));
    // Adds the term of word t - 2. For the upper two words that is one of the two just computed,
    // which the instruction handles itself.
    return _mm_sha256msg2_epu32(x, w1);
}

// Four rounds over the state halves ABEF and CDGH.
SHA_TARGET inline void fourRounds(__m128i& abef, __m128i& cdgh, __m128i w, int group) {
    // The aligned load relies on the alignas(16) of roundConstants; each group starts 16 bytes
    // after the last.
    const __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(roundConstants + 4 * group));
    __m128i x = _mm_add_epi32(w, k);
    // This runs two rounds with the two low words of x and returns the new ABEF. The old ABEF is
    // by then the new CDGH, so the variables swap roles here and the second call swaps them back.
    cdgh = _mm_sha256rnds2_epu32(cdgh, abef, x);
    // Moves the upper two words down for the other two rounds, as the instruction reads just the
    // low half.
    x = _mm_shuffle_epi32(x, 0x0E);
    abef = _mm_sha256rnds2_epu32(abef, cdgh, x);
}

VECTOR_ENTRY SHA_TARGET void blocksWithShaExtensions(uint32_t* state, const uint8_t* blocks,
                                                     size_t count) {
    // Reverses the bytes within each 32-bit word and leaves the first word in the lowest lane.
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    // The instructions keep the state as ABEF and CDGH, from high lane to low.
    __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
    __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
    // 0xB1 swaps the neighbours in each half and 0x1B reverses all lanes, giving C D A B and E F G
    // H from high to low. Joining their halves then gives A B E F and C D G H.
    const __m128i badc = _mm_shuffle_epi32(dcba, 0xB1);
    const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
    __m128i abef = _mm_alignr_epi8(badc, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, badc, 0xF0);

    for (; count; --count, blocks += 64) {
        const __m128i abefBefore = abef, cdghBefore = cdgh;
        __m128i w[4];
        for (int g = 0; g < 4; ++g) {
            w[g] = _mm_shuffle_epi8(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * g)), byteSwap);
            fourRounds(abef, cdgh, w[g], g);
        }
#pragma GCC unroll 12
        for (int g = 4; g < 16; ++g) {
            // The slot being replaced holds the group four back: at g = 5, w[1] goes from words 4
            // to 7 to words 20 to 23.
            w[g & 3] = nextMessage(w[g & 3], w[(g + 1) & 3], w[(g + 2) & 3], w[(g + 3) & 3]);
            fourRounds(abef, cdgh, w[g & 3], g);
        }
        abef = _mm_add_epi32(abef, abefBefore);
        cdgh = _mm_add_epi32(cdgh, cdghBefore);
    }

    // Undoes the entry shuffles: from high to low these are F E B A and D C H G, whose halves join
    // into D C B A and H G F E, so a and e land at the lower addresses.
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    dcba = _mm_blend_epi16(feba, dchg, 0xF0);
    hgfe = _mm_alignr_epi8(dchg, feba, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), dcba);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), hgfe);
}

#undef SHA_TARGET

} // namespace

Sha256Blocks sha256BlocksWithShaExtensions() {
    return cpuHasShaExtensions() ? blocksWithShaExtensions : nullptr;
}
#else
// Without x86 there is no fast routine, and the null sends sha256Init to the portable one.
Sha256Blocks sha256BlocksWithShaExtensions() {
    return nullptr;
}
#endif

void sha256Init(Sha256Context& context) {
    static constexpr uint32_t initial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                            0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    for (int i = 0; i < 8; ++i)
        context.state[i] = initial[i];
    context.count = 0;
    const Sha256Blocks fast = sha256BlocksWithShaExtensions();
    // context.blocks is set to a usable routine on every processor.
    context.blocks = fast ? fast : sha256BlocksPortable;
}

void sha256Update(Sha256Context& context, const uint8_t* data, size_t count) {
    blockHashUpdate(context, data, count);
}

void sha256Final(Sha256Context& context, Sha256Digest& digest) {
    // The padding ends in an 8-byte length. It has to be compressed before the state is the
    // digest.
    blockHashFinish(context, 8);
    writeBig(digest.data(), context.state, 8);
}
