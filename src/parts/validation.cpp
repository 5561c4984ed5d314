#include "parts/validation.h"

namespace {

// Warnings go; an error mark (a part that could not be read, say) stays until the part is read
// again, or a part that is not there would show as "ok".
void resetAll(PartList& list) {
    for (PartNode* n = list.first; n; n = n->next)
        if (n->item.category != CategoryError)
            setPartStatus(n->item, StatusOk);
}

} // namespace

bool startsSeries(const PartItem& first) {
    const std::u16string& p = first.path;
    return first.ordinal == 1 && p.size() >= 5 && p.compare(p.size() - 4, 4, u".001") == 0;
}

void validateSeries(PartList& list, bool missingTest, bool sizeTest, bool resetWhenTestsOff) {
    if (!list.first)
        return;
    if ((resetWhenTestsOff && !missingTest && !sizeTest) || !startsSeries(list.first->item)) {
        resetAll(list);
        return;
    }
    // The first part is the reference of every test, so a warning it received at another
    // position no longer applies; an error mark stays until the part is read again.
    if (list.first->item.category != CategoryError)
        setPartStatus(list.first->item, StatusOk);

    uint32_t previousOrdinal = 1;
    const uint64_t firstSize = list.first->item.size;
    for (PartNode* n = list.first->next; n; n = n->next) {
        PartItem& item = n->item;
        if (item.category == CategoryError)
            continue;
        if (missingTest) {
            // Widened, so that nothing follows the largest ordinal (0 would, in 32 bits).
            const bool follows = uint64_t(item.ordinal) == uint64_t(previousOrdinal) + 1;
            previousOrdinal = item.ordinal;
            if (!follows) {
                setPartStatus(item, StatusUnexpectedOrdinal);
                continue;
            }
        }
        PartStatus status = StatusOk;
        if (sizeTest) {
            if (n != list.last)
                status = item.size != firstSize ? StatusSizeMismatch : StatusOk;
            else
                status = item.size > firstSize ? StatusLastLarger : StatusOk;
        }
        setPartStatus(item, status);
    }
}
