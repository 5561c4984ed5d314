// CRC-32 as in zlib and PNG (reflected, polynomial 0xEDB88320).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr uint32_t crc32Start = 0xFFFFFFFFu;
extern const uint32_t crc32Table[256];

// Updates the running value, which starts at crc32Start. Uses carry-less multiplication where
// the processor has it, and the table otherwise.
void crc32Update(const uint8_t* data, size_t count, uint32_t& value);
// The reference: one table lookup per byte.
void crc32UpdateByTable(const uint8_t* data, size_t count, uint32_t& value);
// The final checksum (the running value complemented) as eight lower-case hex digits.
std::string crc32Text(uint32_t value);

// The final CRC-32 of A followed by B, from the final CRC-32s of A and B and B's length: what
// lets each part have its own CRC-32 while the whole file's costs nothing more.
uint32_t crc32Combine(uint32_t crcA, uint32_t crcB, uint64_t lengthB);
