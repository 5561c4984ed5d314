/*
 * Builds part items, links them into the list and finds, describes, swaps or removes them by
 * position. Positions count from 0 and are reached by walking from the first node, so a lookup
 * takes longer the further down it goes. insertPart derives the ordinal from the path, has
 * makePartItem fill in the category and size label, then picks the place to link the node.
 */
#include "parts/part_list.h"

#include "base/platform_hooks.h"

#include "i18n/catalogue.h"
#include "i18n/format.h"

#include <cstdio>
#include <utility>

StatusCategory categoryOf(PartStatus status) {
    if (status == StatusOk)
        return CategoryOk;
    // A repaired part is damaged, but the join it was in stands.
    return status >= StatusCannotWrite && status != StatusRepaired ? CategoryError
                                                                   : CategoryWarning;
}

// Status and category change together here; writing the status alone would leave validation and
// the list's status column with the old category.
void setPartStatus(PartItem& item, PartStatus status) {
    item.status = status;
    item.category = categoryOf(status);
}

namespace {

void formatSizeLabel(uint64_t size, char16_t (&label)[20]) {
    // A part listed without a size (one that could not be read) shows none.
    if (size == sizeNotGiven) {
        label[0] = 0;
        return;
    }
    const char* unit = "B";
    uint64_t shown = size;
    // Units are whole and rounded down: 1048575 bytes show as 1023KB, 1048576 as 1MB.
    if (size >= 1048576) {
        unit = "MB";
        shown = size >> 20;
    } else if (size >= 1024) {
        unit = "KB";
        shown = size >> 10;
    }
    char text[20];
    std::snprintf(text, sizeof text, "%llu%s", static_cast<unsigned long long>(shown), unit);
    int i = 0;
    for (; text[i] && i < 19; ++i)
        label[i] = static_cast<char16_t>(text[i]);
    label[i] = 0;
}

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// Links `node` in front of `before`, or at the end when `before` is none.
void linkBefore(PartList& list, PartNode* node, PartNode* before) {
    if (!before) {
        // The node's next stays null from its construction, which is what ends the chain.
        node->prev = list.last;
        if (list.last)
            list.last->next = node;
        else
            list.first = node;
        list.last = node;
        return;
    }
    node->next = before;
    node->prev = before->prev;
    if (before->prev)
        before->prev->next = node;
    else
        list.first = node;
    before->prev = node;
}

bool keyAtLeast(const PartItem& node, const PartItem& added, bool byWholePath) {
    if (byWholePath)
        return comparePaths(node.path.c_str(), added.path.c_str()) >= 0;
    return node.ordinal >= added.ordinal;
}

} // namespace

PartItem makePartItem(std::u16string path, uint64_t size, uint32_t ordinal, PartStatus status) {
    PartItem item;
    item.path = std::move(path);
    item.size = size;
    item.ordinal = ordinal;
    setPartStatus(item, status);
    formatSizeLabel(size, item.sizeLabel);
    return item;
}

// Takes the last run of digits in the file name, skipping whatever follows it: "part12.rar" gives
// 12 and "film.003" gives 3. Digits in folder names do not count, and a name without digits gives
// 0.
uint32_t ordinalOf(std::u16string_view path) {
    size_t sep = path.rfind(u'\\');
    size_t nameStart = sep == std::u16string_view::npos ? 0 : sep + 1;
    size_t end = path.size();
    while (end > nameStart && !isDigit(path[end - 1]))
        --end;
    if (end == nameStart)
        return 0;
    size_t start = end;
    while (start > nameStart && isDigit(path[start - 1]))
        --start;
    uint32_t value = 0;
    // Unsigned arithmetic wraps for long digit runs, so 4294967296 becomes 0.
    for (size_t i = start; i < end; ++i)
        value = value * 10u + static_cast<uint32_t>(path[i] - u'0');
    return value;
}

void insertPart(PartList& list, int32_t index, bool sorted, std::u16string path, uint64_t size,
                PartStatus status, bool byWholePath) {
    auto* node = new PartNode;
    // Must be read before the path is moved into the item below.
    const uint32_t ordinal = ordinalOf(path);
    node->item = makePartItem(std::move(path), size, ordinal, status);
    ++list.count;
    if (!list.first) {
        list.first = list.last = node;
        return;
    }
    // Left null, this means the end of the list.
    PartNode* before = nullptr;
    if (sorted) {
        // A key equal to the last one goes after it; otherwise before the first node whose key
        // is at least as large.
        const bool afterLast =
            byWholePath ? comparePaths(node->item.path.c_str(), list.last->item.path.c_str()) >= 0
                        : node->item.ordinal >= list.last->item.ordinal;
        // With ordinals 1, 2, 4 listed, a new 2 goes in front of the listed 2, while a new 4 goes
        // after the listed 4.
        if (!afterLast)
            for (before = list.first; before && !keyAtLeast(before->item, node->item, byWholePath);)
                before = before->next;
    } else if (index >= 0) {
        // An index past the end finds no node, so the part is appended, as it is for a negative
        // index.
        before = partNodeAt(list, index);
    }
    linkBefore(list, node, before);
}

PartNode* partNodeAt(const PartList& list, int32_t index) {
    if (index < 0)
        return nullptr;
    PartNode* node = list.first;
    for (int32_t i = 0; node && i < index; ++i)
        node = node->next;
    return node;
}

// The text of columns 0 and 1 lies inside the node, so the pointer is good only until that part is
// changed or removed. Other columns give the category's text.
const char16_t* partText(const PartList& list, int32_t index, int column) {
    PartNode* node = partNodeAt(list, index);
    if (!node)
        return nullptr;
    if (column == 0)
        return node->item.path.c_str();
    if (column == 1)
        return node->item.sizeLabel;
    return catalogueText(Section::ListStatusCat, node->item.category);
}

std::u16string partTooltipText(const PartList& list, int32_t index) {
    PartNode* node = partNodeAt(list, index);
    if (!node)
        return {};
    const PartItem& item = node->item;
    // The position is given to the text counted from 1.
    return formatCatalogue(Section::ListTooltip, 1,
                           {std::u16string_view(item.path), item.sizeLabel, index + 1,
                            catalogueText(Section::ListStatus, item.status)});
}

void swapParts(PartList& list, int32_t a, int32_t b) {
    if (a == b)
        return;
    PartNode* x = partNodeAt(list, a);
    PartNode* y = partNodeAt(list, b);
    // The contents trade places and the nodes stay linked as they were, so a node pointer kept
    // across the call now leads to the other part. If either index is outside the list, nothing
    // changes.
    if (x && y)
        std::swap(x->item, y->item);
}

bool removePartAt(PartList& list, int32_t index) {
    PartNode* node = partNodeAt(list, index);
    if (!node)
        return false;
    (node->prev ? node->prev->next : list.first) = node->next;
    (node->next ? node->next->prev : list.last) = node->prev;
    --list.count;
    delete node;
    return true;
}

void clearParts(PartList& list) {
    list.count = 0;
    for (PartNode* node = list.last; node;) {
        // Read before the delete, as the node's links go with it.
        PartNode* prev = node->prev;
        delete node;
        node = prev;
    }
    list.first = list.last = nullptr;
}
