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

// Each word is four nibbles, and the product is the sum of theirs: for each nibble's place a
// shuffle looks up the low and the high byte of the product of all its 16 values.
struct NibbleProducts {
    alignas(16) uint8_t low[4][16];
    alignas(16) uint8_t high[4][16];
};

// Built by linearity from factor times each of the word's 16 bits, each the one before times x:
// a call costs a few hundred operations, which the short regions of a rebuild notice.
NibbleProducts nibbleProducts(uint16_t factor) {
    NibbleProducts t;
    uint16_t power = factor;
    for (int place = 0; place < 4; ++place) {
        uint16_t bit[4];
        for (uint16_t& b : bit) {
            b = power;
            power = uint16_t(power << 1) ^ (power & 0x8000 ? uint16_t(generator) : 0);
        }
        for (unsigned n = 0; n < 16; ++n) {
            uint16_t p = 0;
            for (int k = 0; k < 4; ++k)
                if (n >> k & 1)
                    p ^= bit[k];
            t.low[place][n] = uint8_t(p);
            t.high[place][n] = uint8_t(p >> 8);
        }
    }
    return t;
}

// The words past the last whole vector, looked up one nibble at a time.
void multiplyAddTail(uint8_t* out, const uint8_t* in, size_t size, const NibbleProducts& t) {
    for (size_t i = 0; i + 1 < size; i += 2) {
        const unsigned w = in[i] | unsigned(in[i + 1]) << 8;
        for (int place = 0; place < 4; ++place) {
            const unsigned n = w >> (4 * place) & 15;
            out[i] ^= t.low[place][n];
            out[i + 1] ^= t.high[place][n];
        }
    }
}

// 16 words a step: their low bytes packed in one vector and their high bytes in another, the
// products' low and high bytes summed from the shuffles, and the two unpacked back into words.
VECTOR_ENTRY __attribute__((target("ssse3"))) void multiplyAddSsse3(uint8_t* out, const uint8_t* in,
                                                                    size_t size, uint16_t factor) {
    const NibbleProducts t = nibbleProducts(factor);
    __m128i lowTable[4], highTable[4];
    for (int place = 0; place < 4; ++place) {
        lowTable[place] = _mm_load_si128(reinterpret_cast<const __m128i*>(t.low[place]));
        highTable[place] = _mm_load_si128(reinterpret_cast<const __m128i*>(t.high[place]));
    }
    const __m128i byteMask = _mm_set1_epi16(0x00FF), nibbleMask = _mm_set1_epi8(0x0F);

    size_t i = 0;
    for (; i + 32 <= size; i += 32) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 16));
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
    multiplyAddTail(out + i, in + i, size - i, t);
}

// The same with 32 words a step. AVX2's packs and unpacks work within each 128-bit half, so the
// unpack puts back in place what the pack moved, and each half shuffles by its own copy of the
// tables.
VECTOR_ENTRY __attribute__((target("avx2"))) void multiplyAddAvx2(uint8_t* out, const uint8_t* in,
                                                                  size_t size, uint16_t factor) {
    const NibbleProducts t = nibbleProducts(factor);
    __m256i lowTable[4], highTable[4];
    for (int place = 0; place < 4; ++place) {
        lowTable[place] = _mm256_broadcastsi128_si256(
            _mm_load_si128(reinterpret_cast<const __m128i*>(t.low[place])));
        highTable[place] = _mm256_broadcastsi128_si256(
            _mm_load_si128(reinterpret_cast<const __m128i*>(t.high[place])));
    }
    const __m256i byteMask = _mm256_set1_epi16(0x00FF), nibbleMask = _mm256_set1_epi8(0x0F);

    size_t i = 0;
    for (; i + 64 <= size; i += 64) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i + 32));
        const __m256i lo =
            _mm256_packus_epi16(_mm256_and_si256(a, byteMask), _mm256_and_si256(b, byteMask));
        const __m256i hi = _mm256_packus_epi16(_mm256_srli_epi16(a, 8), _mm256_srli_epi16(b, 8));
        const __m256i nibble[4] = {_mm256_and_si256(lo, nibbleMask),
                                   _mm256_and_si256(_mm256_srli_epi16(lo, 4), nibbleMask),
                                   _mm256_and_si256(hi, nibbleMask),
                                   _mm256_and_si256(_mm256_srli_epi16(hi, 4), nibbleMask)};
        __m256i productLow = _mm256_setzero_si256(), productHigh = _mm256_setzero_si256();
        for (int place = 0; place < 4; ++place) {
            productLow =
                _mm256_xor_si256(productLow, _mm256_shuffle_epi8(lowTable[place], nibble[place]));
            productHigh =
                _mm256_xor_si256(productHigh, _mm256_shuffle_epi8(highTable[place], nibble[place]));
        }
        __m256i* o = reinterpret_cast<__m256i*>(out + i);
        _mm256_storeu_si256(o, _mm256_xor_si256(_mm256_loadu_si256(o),
                                                _mm256_unpacklo_epi8(productLow, productHigh)));
        _mm256_storeu_si256(o + 1, _mm256_xor_si256(_mm256_loadu_si256(o + 1),
                                                    _mm256_unpackhi_epi8(productLow, productHigh)));
    }
    multiplyAddTail(out + i, in + i, size - i, t);
}

} // namespace

Gf16MultiplyAdd gf16MultiplyAddSsse3() {
    return cpuHasSsse3() ? multiplyAddSsse3 : nullptr;
}

Gf16MultiplyAdd gf16MultiplyAddAvx2() {
    return cpuHasAvx2() ? multiplyAddAvx2 : nullptr;
}
#else
Gf16MultiplyAdd gf16MultiplyAddSsse3() {
    return nullptr;
}

Gf16MultiplyAdd gf16MultiplyAddAvx2() {
    return nullptr;
}
#endif

void gf16MultiplyAdd(uint8_t* out, const uint8_t* in, size_t size, uint16_t factor) {
    static const Gf16MultiplyAdd chosen = [] {
        if (const Gf16MultiplyAdd avx2 = gf16MultiplyAddAvx2())
            return avx2;
        const Gf16MultiplyAdd ssse3 = gf16MultiplyAddSsse3();
        return ssse3 ? ssse3 : gf16MultiplyAddPortable;
    }();
    if (factor)
        chosen(out, in, size, factor);
}
