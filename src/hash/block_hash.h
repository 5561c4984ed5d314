// The buffering and padding that MD5 (RFC 1321), SHA-1, SHA-256 and SHA-512 (FIPS 180-4)
// share: whole blocks go from the caller's buffer straight to the context's block function, and
// only the bytes of an incomplete block wait in the context. Each context has `state`, `count`
// (bytes so far), `buffer` (one block) and `blocks`, and each algorithm the same three calls:
// init, update, and final into its digest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

template <class Context> void blockHashUpdate(Context& context, const uint8_t* data, size_t count) {
    constexpr size_t blockSize = sizeof context.buffer;
    const size_t used = size_t(context.count % blockSize);
    context.count += count;
    if (used) {
        const size_t fill = blockSize - used;
        if (count < fill) {
            std::memcpy(context.buffer + used, data, count);
            return;
        }
        std::memcpy(context.buffer + used, data, fill);
        context.blocks(context.state, context.buffer, 1);
        data += fill;
        count -= fill;
    }
    if (count >= blockSize) {
        context.blocks(context.state, data, count / blockSize);
        data += count / blockSize * blockSize;
        count %= blockSize;
    }
    if (count)
        std::memcpy(context.buffer, data, count);
}

enum class ByteOrder { Big, Little };

// Appends 0x80, zeros, and the message length in bits as a number of `lengthSize` bytes (8 or
// 16; big-endian for the SHAs, little-endian for MD5), then runs the last one or two blocks.
template <class Context>
void blockHashFinish(Context& context, size_t lengthSize, ByteOrder order = ByteOrder::Big) {
    constexpr size_t blockSize = sizeof context.buffer;
    const size_t used = size_t(context.count % blockSize);
    uint8_t tail[2 * blockSize] = {};
    const size_t size = used + 1 + lengthSize <= blockSize ? blockSize : 2 * blockSize;
    std::memcpy(tail, context.buffer, used);
    tail[used] = 0x80;
    const uint64_t bits = context.count << 3;
    for (int i = 0; i < 8; ++i) {
        if (order == ByteOrder::Big)
            tail[size - 1 - i] = uint8_t(bits >> (8 * i));
        else
            tail[size - 8 + i] = uint8_t(bits >> (8 * i));
    }
    if (lengthSize == 16)
        tail[size - 9] = uint8_t(context.count >> 61); // the bits that overflow 64
    context.blocks(context.state, tail, size / blockSize);
}

inline uint32_t readBig32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

inline uint64_t readBig64(const uint8_t* p) {
    return uint64_t(readBig32(p)) << 32 | readBig32(p + 4);
}

template <class Word> void writeBig(uint8_t* out, const Word* words, size_t count) {
    for (size_t i = 0; i < count; ++i)
        for (size_t b = 0; b < sizeof(Word); ++b)
            out[i * sizeof(Word) + b] = uint8_t(words[i] >> (8 * (sizeof(Word) - 1 - b)));
}
