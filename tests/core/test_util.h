#pragma once

#include "parts/part_list.h"

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

// Bytes as hex digits, two to a byte, in lower case as the sum tools write them (or upper case).
inline std::string hexText(const void* bytes, size_t size, bool upper = false) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    const auto* p = static_cast<const uint8_t*>(bytes);
    std::string text;
    text.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        text += digits[p[i] >> 4];
        text += digits[p[i] & 15];
    }
    return text;
}

// A digest held whole (an array or a vector of bytes).
template <class Bytes>
requires requires(const Bytes& b) {
    std::data(b), std::size(b);
}
std::string hexText(const Bytes& bytes, bool upper = false) {
    return hexText(std::data(bytes), std::size(bytes) * sizeof *std::data(bytes), upper);
}

// A 32-bit value as eight digits, the most significant first, as .sfv files write a CRC-32.
inline std::string hexText32(uint32_t value, bool upper = false) {
    const uint8_t bytes[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8),
                              uint8_t(value)};
    return hexText(bytes, 4, upper);
}

// A list built from (path, size) pairs, appended in order.
inline void fillList(PartList& list,
                     const std::vector<std::pair<std::u16string, uint64_t>>& parts) {
    for (const auto& [path, size] : parts)
        insertPart(list, -1, false, path, size, StatusOk, false);
}

inline std::vector<uint32_t> ordinals(const PartList& list) {
    std::vector<uint32_t> out;
    for (PartNode* n = list.first; n; n = n->next)
        out.push_back(n->item.ordinal);
    return out;
}

inline std::vector<std::u16string> paths(const PartList& list) {
    std::vector<std::u16string> out;
    for (PartNode* n = list.first; n; n = n->next)
        out.push_back(n->item.path);
    return out;
}

inline std::vector<PartStatus> statuses(const PartList& list) {
    std::vector<PartStatus> out;
    for (PartNode* n = list.first; n; n = n->next)
        out.push_back(n->item.status);
    return out;
}

// Checks the links both ways and the count.
inline bool wellLinked(const PartList& list) {
    uint32_t n = 0;
    const PartNode* prev = nullptr;
    for (const PartNode* p = list.first; p; p = p->next, ++n) {
        if (p->prev != prev)
            return false;
        prev = p;
    }
    return n == list.count && list.last == prev;
}
