/*
 * Keeps a running CRC-32 over data that may come in pieces, by table or by folding 16-byte blocks
 * with carry-less multiplication. Both ways leave the same running value, so one update can fold
 * the bulk and hand the tail to the table. The value is complemented only when it is made into
 * text, while combining works on finished, complemented values and needs no data, only the second
 * part's length.
 */
#include "hash/crc32.h"

#include <cstdio>

// The reflected CRC-32 table of the polynomial 0xEDB88320: entry i is the CRC of byte i.
const uint32_t crc32Table[256] = {
    0x00000000, 0x77073096, 0xee0e612c, 0x990951ba, 0x076dc419, 0x706af48f, 0xe963a535, 0x9e6495a3,
    0x0edb8832, 0x79dcb8a4, 0xe0d5e91e, 0x97d2d988, 0x09b64c2b, 0x7eb17cbd, 0xe7b82d07, 0x90bf1d91,
    0x1db71064, 0x6ab020f2, 0xf3b97148, 0x84be41de, 0x1adad47d, 0x6ddde4eb, 0xf4d4b551, 0x83d385c7,
    0x136c9856, 0x646ba8c0, 0xfd62f97a, 0x8a65c9ec, 0x14015c4f, 0x63066cd9, 0xfa0f3d63, 0x8d080df5,
    0x3b6e20c8, 0x4c69105e, 0xd56041e4, 0xa2677172, 0x3c03e4d1, 0x4b04d447, 0xd20d85fd, 0xa50ab56b,
    0x35b5a8fa, 0x42b2986c, 0xdbbbc9d6, 0xacbcf940, 0x32d86ce3, 0x45df5c75, 0xdcd60dcf, 0xabd13d59,
    0x26d930ac, 0x51de003a, 0xc8d75180, 0xbfd06116, 0x21b4f4b5, 0x56b3c423, 0xcfba9599, 0xb8bda50f,
    0x2802b89e, 0x5f058808, 0xc60cd9b2, 0xb10be924, 0x2f6f7c87, 0x58684c11, 0xc1611dab, 0xb6662d3d,
    0x76dc4190, 0x01db7106, 0x98d220bc, 0xefd5102a, 0x71b18589, 0x06b6b51f, 0x9fbfe4a5, 0xe8b8d433,
    0x7807c9a2, 0x0f00f934, 0x9609a88e, 0xe10e9818, 0x7f6a0dbb, 0x086d3d2d, 0x91646c97, 0xe6635c01,
    0x6b6b51f4, 0x1c6c6162, 0x856530d8, 0xf262004e, 0x6c0695ed, 0x1b01a57b, 0x8208f4c1, 0xf50fc457,
    0x65b0d9c6, 0x12b7e950, 0x8bbeb8ea, 0xfcb9887c, 0x62dd1ddf, 0x15da2d49, 0x8cd37cf3, 0xfbd44c65,
    0x4db26158, 0x3ab551ce, 0xa3bc0074, 0xd4bb30e2, 0x4adfa541, 0x3dd895d7, 0xa4d1c46d, 0xd3d6f4fb,
    0x4369e96a, 0x346ed9fc, 0xad678846, 0xda60b8d0, 0x44042d73, 0x33031de5, 0xaa0a4c5f, 0xdd0d7cc9,
    0x5005713c, 0x270241aa, 0xbe0b1010, 0xc90c2086, 0x5768b525, 0x206f85b3, 0xb966d409, 0xce61e49f,
    0x5edef90e, 0x29d9c998, 0xb0d09822, 0xc7d7a8b4, 0x59b33d17, 0x2eb40d81, 0xb7bd5c3b, 0xc0ba6cad,
    0xedb88320, 0x9abfb3b6, 0x03b6e20c, 0x74b1d29a, 0xead54739, 0x9dd277af, 0x04db2615, 0x73dc1683,
    0xe3630b12, 0x94643b84, 0x0d6d6a3e, 0x7a6a5aa8, 0xe40ecf0b, 0x9309ff9d, 0x0a00ae27, 0x7d079eb1,
    0xf00f9344, 0x8708a3d2, 0x1e01f268, 0x6906c2fe, 0xf762575d, 0x806567cb, 0x196c3671, 0x6e6b06e7,
    0xfed41b76, 0x89d32be0, 0x10da7a5a, 0x67dd4acc, 0xf9b9df6f, 0x8ebeeff9, 0x17b7be43, 0x60b08ed5,
    0xd6d6a3e8, 0xa1d1937e, 0x38d8c2c4, 0x4fdff252, 0xd1bb67f1, 0xa6bc5767, 0x3fb506dd, 0x48b2364b,
    0xd80d2bda, 0xaf0a1b4c, 0x36034af6, 0x41047a60, 0xdf60efc3, 0xa867df55, 0x316e8eef, 0x4669be79,
    0xcb61b38c, 0xbc66831a, 0x256fd2a0, 0x5268e236, 0xcc0c7795, 0xbb0b4703, 0x220216b9, 0x5505262f,
    0xc5ba3bbe, 0xb2bd0b28, 0x2bb45a92, 0x5cb36a04, 0xc2d7ffa7, 0xb5d0cf31, 0x2cd99e8b, 0x5bdeae1d,
    0x9b64c2b0, 0xec63f226, 0x756aa39c, 0x026d930a, 0x9c0906a9, 0xeb0e363f, 0x72076785, 0x05005713,
    0x95bf4a82, 0xe2b87a14, 0x7bb12bae, 0x0cb61b38, 0x92d28e9b, 0xe5d5be0d, 0x7cdcefb7, 0x0bdbdf21,
    0x86d3d2d4, 0xf1d4e242, 0x68ddb3f8, 0x1fda836e, 0x81be16cd, 0xf6b9265b, 0x6fb077e1, 0x18b74777,
    0x88085ae6, 0xff0f6a70, 0x66063bca, 0x11010b5c, 0x8f659eff, 0xf862ae69, 0x616bffd3, 0x166ccf45,
    0xa00ae278, 0xd70dd2ee, 0x4e048354, 0x3903b3c2, 0xa7672661, 0xd06016f7, 0x4969474d, 0x3e6e77db,
    0xaed16a4a, 0xd9d65adc, 0x40df0b66, 0x37d83bf0, 0xa9bcae53, 0xdebb9ec5, 0x47b2cf7f, 0x30b5ffe9,
    0xbdbdf21c, 0xcabac28a, 0x53b39330, 0x24b4a3a6, 0xbad03605, 0xcdd70693, 0x54de5729, 0x23d967bf,
    0xb3667a2e, 0xc4614ab8, 0x5d681b02, 0x2a6f2b94, 0xb40bbe37, 0xc30c8ea1, 0x5a05df1b, 0x2d02ef8d,
};

void crc32UpdateByTable(const uint8_t* data, size_t count, uint32_t& value) {
    uint32_t v = value;
    // The low byte of the value, mixed with the data byte, picks the entry. From 0xFFFFFFFF, byte
    // 0x61 picks entry 0x9E, 0x17b7be43; XORed with 0x00FFFFFF this gives 0x174841bc, which is
    // e8b7be43 once complemented.
    for (size_t i = 0; i < count; ++i)
        v = (v >> 8) ^ crc32Table[(v ^ data[i]) & 0xFF];
    value = v;
}

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace {

// Lets these functions use the instructions without the whole build requiring them, so they may
// run only after the processor check.
#define CLMUL_TARGET __attribute__((target("pclmul,sse4.1")))

CLMUL_TARGET inline __m128i load(const uint8_t* q) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
}

// Folds x forward over 128 bits with the constant pair k and adds the next block.
CLMUL_TARGET inline __m128i fold(__m128i x, __m128i k, __m128i next) {
    // Selector 0x11 multiplies the two high halves and 0x00 the two low ones; XOR adds the
    // products, as there are no carries.
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x11), next),
                         _mm_clmulepi64_si128(x, k, 0x00));
}

// Folding with carry-less multiplication (Gopal et al., "Fast CRC Computation for Generic
// Polynomials Using PCLMULQDQ"), with the constants of the reflected polynomial 0xEDB88320.
// Takes and returns the running value; `count` is a multiple of 16 and at least 64.
CLMUL_TARGET uint32_t foldCrc(const uint8_t* p, size_t count, uint32_t value) {
    alignas(16) static const uint64_t k1k2[] = {0x0154442bd4, 0x01c6e41596};
    alignas(16) static const uint64_t k3k4[] = {0x01751997d0, 0x00ccaa009e};
    alignas(16) static const uint64_t k5k0[] = {0x0163cd6124, 0x0000000000};
    alignas(16) static const uint64_t poly[] = {0x01db710641, 0x01f7011641};

    __m128i x1 = load(p), x2 = load(p + 16), x3 = load(p + 32), x4 = load(p + 48);
    // The running value goes into the first four bytes, just as the table method XORs it into them
    // one at a time.
    x1 = _mm_xor_si128(x1, _mm_cvtsi32_si128(static_cast<int>(value)));
    __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(k1k2));
    p += 64;
    count -= 64;
    // Four independent lanes each step 64 bytes ahead, so their multiplications can overlap in the
    // processor.
    for (; count >= 64; p += 64, count -= 64) {
        x1 = fold(x1, k, load(p));
        x2 = fold(x2, k, load(p + 16));
        x3 = fold(x3, k, load(p + 32));
        x4 = fold(x4, k, load(p + 48));
    }
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(k3k4));
    // The lanes lie 16 bytes apart, so joining them takes the constants for a 16-byte step, which
    // the loop below goes on using.
    x1 = fold(fold(fold(x1, k, x2), k, x3), k, x4);
    // With a count of 176, the first load takes 64, one round above takes 64, and three rounds
    // here take the last 48.
    for (; count >= 16; p += 16, count -= 16)
        x1 = fold(x1, k, load(p));

    // 128 bits to 64, then Barrett reduction to 32.
    const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
    // `k` still holds the 16-byte constants here; selector 0x10 takes the low half of x1 and the
    // high half of `k`.
    x2 = _mm_clmulepi64_si128(x1, k, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
    k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(k5k0));
    x2 = _mm_srli_si128(x1, 4);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k, 0x00), x2);
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(poly));
    x2 = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), k, 0x10);
    x2 = _mm_clmulepi64_si128(_mm_and_si128(x2, low32), k, 0x00);
    // The remainder ends up in the second 32-bit element.
    return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, x2), 1));
}

// An update made by another static initialiser before this one has run reads false and takes the
// table, with the same result.
const bool haveCarrylessMultiply = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
}();

#undef CLMUL_TARGET

} // namespace

void crc32Update(const uint8_t* data, size_t count, uint32_t& value) {
    if (haveCarrylessMultiply && count >= 64) {
        // Rounded down to whole 16-byte blocks: of 100 bytes, 96 are folded and 4 go to the table.
        const size_t folded = count & ~size_t(15);
        value = foldCrc(data, folded, value);
        data += folded;
        count -= folded;
    }
    crc32UpdateByTable(data, count, value);
}
#else
void crc32Update(const uint8_t* data, size_t count, uint32_t& value) {
    crc32UpdateByTable(data, count, value);
}
#endif

std::string crc32Text(uint32_t value) {
    // Eight digits and the terminator.
    char text[9];
    std::snprintf(text, sizeof text, "%08x", value ^ 0xFFFFFFFFu);
    return text;
}

namespace {

// Polynomials modulo the CRC's, in its reflected form: bit 31 is the coefficient of x^0.
uint32_t multiplyModulo(uint32_t a, uint32_t b) {
    uint32_t product = 0;
    // Walks the coefficients of `a` from x^0 to x^31 while `b` gains one power of x each round,
    // adding `b` wherever `a` has a term.
    for (uint32_t term = 0x80000000u; term; term >>= 1) {
        if (a & term)
            product ^= b;
        // Higher powers sit in lower bits, so times x is a shift right; a bit falling off the end
        // is x^32, which the XOR with the polynomial reduces.
        b = (b & 1) ? (b >> 1) ^ 0xEDB88320u : b >> 1; // b times x
    }
    return product;
}

// x to the power 8 * bytes, by squaring.
uint32_t shiftByBytes(uint64_t bytes) {
    uint32_t result = 0x80000000u; // 1
    uint32_t power = 0x00800000u;  // x^8
    // `power` squares each round, from x^8 to x^16 to x^32. For 5 bytes, binary 101, the first and
    // third are multiplied in: x^8 times x^32 is x^40.
    for (; bytes; bytes >>= 1) {
        if (bytes & 1)
            result = multiplyModulo(result, power);
        power = multiplyModulo(power, power);
    }
    return result;
}

} // namespace

// Appending B multiplies A's remainder by x^(8 * length of B); the pre- and post-conditioning
// of both values cancel out.
uint32_t crc32Combine(uint32_t crcA, uint32_t crcB, uint64_t lengthB) {
    // The order matters: only A is shifted. With B empty, the shift is 1 and crcB is 0, so crcA
    // comes back unchanged.
    return multiplyModulo(shiftByBytes(lengthB), crcA) ^ crcB;
}
