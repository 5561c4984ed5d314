/*
 * Sorts the part list by merging neighbouring runs of 1, 2, 4 and more nodes until one pass needs
 * a single merge. Both runs are read straight from the chain, and each node taken is linked behind
 * the tail of a new one. Nodes keep their addresses and items; just their links and positions
 * change.
 */
#include "parts/ordering.h"

#include "base/platform_hooks.h"

namespace {

bool greaterKey(const PartItem& p, const PartItem& q, bool byWholePath) {
    if (byWholePath)
        return comparePaths(p.path.c_str(), q.path.c_str()) > 0;
    return p.ordinal > q.ordinal;
}

} // namespace

bool sortPartList(PartList& list, bool byWholePath) {
    if (!list.first)
        return false;
    PartNode* const formerFirst = list.first;
    PartNode* head = list.first;
    PartNode* tail = nullptr;
    for (uint32_t runWidth = 1;; runWidth *= 2) {
        PartNode* p = head;
        head = tail = nullptr;
        int mergeCount = 0;
        while (p) {
            ++mergeCount;
            PartNode* q = p;
            uint32_t psize = 0;
            for (uint32_t i = 0; i < runWidth && q; ++i) {
                ++psize;
                q = q->next;
            }
            uint32_t qsize = runWidth;
            while (psize > 0 || (qsize > 0 && q)) {
                PartNode* taken;
                if (psize == 0) {
                    taken = q;
                    q = q->next;
                    --qsize;
                } else if (qsize == 0 || !q || !greaterKey(p->item, q->item, byWholePath)) {
                    // Equal keys come here too, so the part that stood earlier stays earlier.
                    taken = p;
                    p = p->next;
                    --psize;
                } else {
                    taken = q;
                    q = q->next;
                    --qsize;
                }
                taken->prev = tail;
                (tail ? tail->next : head) = taken;
                tail = taken;
            }
            p = q;
        }
        tail->next = nullptr;
        // Five parts take 3, 2 and 1 merges at widths 1, 2 and 4, and the last pass has joined
        // everything.
        if (mergeCount <= 1)
            break;
    }
    list.first = head;
    list.last = tail;
    return head != formerFirst;
}
