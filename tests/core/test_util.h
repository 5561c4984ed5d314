#pragma once

#include "parts/part_list.h"

#include <string>
#include <vector>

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
