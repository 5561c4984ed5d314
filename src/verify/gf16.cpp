#include "verify/gf16.h"

#include "hash/cpu_features.h"

#include <array>
#include <vector>

namespace {

constexpr uint32_t generator = 0x1100B;
constexpr uint32_t order = 65535; // of the multiplicative group

struct Tables {
    // exp holds two rounds, so that a sum of two logarithms needs no reduction.
    std::vector<uint16_t> exp = std::vector<uint16_t>(2 * order);
    std::vector<uint32_t> log = std::vector<uint32_t>(65536);
};

const Tables& tables() {
    static const Tables t = [] {
        Tables t;
        uint32_t x = 1;
        for (uint32_t n = 0; n < order; ++n) {
            t.exp[n] = t.exp[n + order] = uint16_t(x);
            t.log[x] = n;
            x <<= 1;
            if (x & 0x10000)
                x ^= generator;
        }
        return t;
    }();
    return t;
}

} // namespace

uint16_t gf16Multiply(uint16_t a, uint16_t b) {
    if (!a || !b)
        return 0;
    const Tables& t = tables();
    return t.exp[t.log[a] + t.log[b]];
}

uint16_t gf16Inverse(uint16_t a) {
    const Tables& t = tables();
    return t.exp[(order - t.log[a]) % order];
}

uint16_t gf16Power(uint16_t a, uint32_t exponent) {
    if (!exponent)
        return 1;
    if (!a)
        return 0;
    const Tables& t = tables();
    return t.exp[uint64_t(t.log[a]) * exponent % order];
}

uint16_t gf16Exp2(uint32_t n) {
    return tables().exp[n % order];
}

uint32_t gf16Log2(uint16_t a) {
    return tables().log[a];
}

void gf16MultiplyAddPortable(uint8_t* out, const uint8_t* in, size_t size, uint16_t factor) {
    // The product is linear in the word: that of its low byte and that of its high byte added.
    std::array<uint16_t, 256> low, high;
    for (unsigned b = 0; b < 256; ++b) {
        low[b] = gf16Multiply(uint16_t(b), factor);
        high[b] = gf16Multiply(uint16_t(b << 8), factor);
    }
    for (size_t i = 0; i + 1 < size; i += 2) {
        const uint16_t p = low[in[i]] ^ high[in[i + 1]];
        out[i] ^= uint8_t(p);
        out[i + 1] ^= uint8_t(p >> 8);
    }
}

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace {

#define GF16_TARGET __attribute__((target("ssse3")))

// Each word is four nibbles, and the product is the sum of theirs: for each nibble's place a
// shuffle looks up the low and the high byte of the product of all its 16 values.
VECTOR_ENTRY GF16_TARGET void multiplyAddSsse3(uint8_t* out, const uint8_t* in, size_t size,
                                               uint16_t factor) {
    alignas(16) uint8_t lowBytes[4][16], highBytes[4][16];
    for (int place = 0; place < 4; ++place)
        for (unsigned n = 0; n < 16; ++n) {
            const uint16_t p = gf16Multiply(uint16_t(n << (4 * place)), factor);
            lowBytes[place][n] = uint8_t(p);
            highBytes[place][n] = uint8_t(p >> 8);
        }
    __m128i lowTable[4], highTable[4];
    for (int place = 0; place < 4; ++place) {
        lowTable[place] = _mm_load_si128(reinterpret_cast<const __m128i*>(lowBytes[place]));
        highTable[place] = _mm_load_si128(reinterpret_cast<const __m128i*>(highBytes[place]));
    }
    const __m128i byteMask = _mm_set1_epi16(0x00FF), nibbleMask = _mm_set1_epi8(0x0F);

    size_t i = 0;
    for (; i + 32 <= size; i += 32) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 16));
        // The 16 words' low bytes in one vector and their high bytes in another.
        const __m128i lo = _mm_packus_epi16(_mm_and_si128(a, byteMask), _mm_and_si128(b, byteMask));
        const __m128i hi = _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8));
        const __m128i nibble[4] = {
            _mm_and_si128(lo, nibbleMask), _mm_and_si128(_mm_srli_epi16(lo, 4), nibbleMask),
            _mm_and_si128(hi, nibbleMask), _mm_and_si128(_mm_srli_epi16(hi, 4), nibbleMask)};
        __m128i productLow = _mm_setzero_si128(), productHigh = _mm_setzero_si128();
        for (int place = 0; place < 4; ++place) {
            productLow =
                _mm_xor_si128(productLow, _mm_shuffle_epi8(lowTable[place], nibble[place]));
            productHigh =
                _mm_xor_si128(productHigh, _mm_shuffle_epi8(highTable[place], nibble[place]));
        }
        __m128i* o = reinterpret_cast<__m128i*>(out + i);
        _mm_storeu_si128(
            o, _mm_xor_si128(_mm_loadu_si128(o), _mm_unpacklo_epi8(productLow, productHigh)));
        _mm_storeu_si128(o + 1, _mm_xor_si128(_mm_loadu_si128(o + 1),
                                              _mm_unpackhi_epi8(productLow, productHigh)));
    }
    if (i < size)
        gf16MultiplyAddPortable(out + i, in + i, size - i, factor);
}

#undef GF16_TARGET

} // namespace

Gf16MultiplyAdd gf16MultiplyAddSsse3() {
    return cpuHasSsse3() ? multiplyAddSsse3 : nullptr;
}
#else
Gf16MultiplyAdd gf16MultiplyAddSsse3() {
    return nullptr;
}
#endif

void gf16MultiplyAdd(uint8_t* out, const uint8_t* in, size_t size, uint16_t factor) {
    static const Gf16MultiplyAdd chosen = [] {
        const Gf16MultiplyAdd vector = gf16MultiplyAddSsse3();
        return vector ? vector : gf16MultiplyAddPortable;
    }();
    if (factor)
        chosen(out, in, size, factor);
}
