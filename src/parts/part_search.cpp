/*
 * Walks the list once from the top, comparing case-folded paths, and returns the first match at or
 * after the start position.
 */
#include "parts/part_search.h"

#include "base/platform_hooks.h"

int32_t findPartByPath(const PartList& list, int32_t start, std::u16string_view typed, bool prefix,
                       bool wrap) {
    if (typed.empty())
        return -1;
    if (start < 0 || uint32_t(start) >= list.count)
        start = 0;
    const std::u16string wanted = foldFileName(typed);
    const auto matches = [&](const PartItem& item) {
        const std::u16string path = foldFileName(item.path);
        return prefix ? path.compare(0, wanted.size(), wanted) == 0 : path == wanted;
    };
    int32_t index = 0;
    int32_t firstBefore = -1;
    for (const PartNode* node = list.first; node; node = node->next, ++index) {
        if (!matches(node->item))
            continue;
        if (index >= start)
            return index;
        // Kept in case no later part matches: with matches at 1 and 3 and a start of 4, wrapping
        // gives 1.
        if (firstBefore == -1)
            firstBefore = index;
    }
    return wrap ? firstBefore : -1;
}
