#include "join/prejoin_checks.h"

#include "i18n/format.h"
#include "parts/validation.h"

namespace {

// Up to 8 numbers, the first alone and each later one after ", ".
void appendNumber(std::u16string& text, uint32_t number) {
    if (!text.empty())
        text += u", ";
    text += formatText(u"%d", u"%d", {static_cast<int32_t>(number)});
}

constexpr char16_t moreTail[] = u", ..";

} // namespace

SeriesFindings findSeriesProblems(const PartList& list, bool missingTest, bool sizeTest) {
    SeriesFindings f;
    if (!list.first)
        return f;
    const uint64_t firstSize = list.first->item.size;
    uint32_t lastOrdinal = 1;
    bool sizeTailWritten = false;
    for (const PartNode* n = list.first->next; n; n = n->next) {
        const PartItem& item = n->item;
        if (missingTest && f.missingCount <= 8) {
            const uint32_t thisOrdinal = item.ordinal;
            for (uint32_t candidate = lastOrdinal + 1; candidate != thisOrdinal; ++candidate) {
                const uint32_t before = f.missingCount++;
                if (before == 8) {
                    f.missingText += moreTail;
                    break;
                }
                appendNumber(f.missingText, candidate);
                if (thisOrdinal <= candidate)
                    break;
            }
            lastOrdinal = thisOrdinal;
        }
        if (sizeTest) {
            if (n == list.last) {
                f.lastSmaller = item.size < firstSize;
            } else if (item.size != firstSize) {
                // Past eight different sizes the list ends in ", .."; the walk goes on so that
                // missing ordinals and the last part are still looked at.
                if (f.sizeCount < 8) {
                    appendNumber(f.sizeText, item.ordinal);
                    ++f.sizeCount;
                } else if (!sizeTailWritten) {
                    f.sizeText += moreTail;
                    sizeTailWritten = true;
                }
            }
        }
    }
    return f;
}

std::vector<SeriesQuestion> seriesQuestions(const PartList& list, bool missingTest, bool sizeTest) {
    std::vector<SeriesQuestion> questions;
    if (!list.first || !startsSeries(list.first->item))
        return questions;
    const SeriesFindings f = findSeriesProblems(list, missingTest, sizeTest);
    const std::u16string tail = catalogueText(Section::Messages, msg::ContinueQuestion);
    if (missingTest && f.missingCount > 0) {
        std::u16string text =
            f.missingCount <= 8
                ? formatCatalogue(Section::Messages, msg::MissingUpTo8,
                                  {static_cast<int32_t>(f.missingCount), f.missingText})
                : formatCatalogue(Section::Messages, msg::MissingMoreThan8, {8, f.missingText});
        questions.push_back(
            {text + tail, catalogueText(Section::Messages, msg::MissingCaption), false});
    }
    if (!sizeTest)
        return questions;
    const std::u16string sizeCaption = catalogueText(Section::Messages, msg::SizeCaption);
    if (f.sizeCount > 0)
        questions.push_back({formatCatalogue(Section::Messages, msg::SizesDiffer,
                                             {static_cast<int32_t>(f.sizeCount), f.sizeText}) +
                                 tail,
                             sizeCaption, false});
    if (!f.lastSmaller)
        questions.push_back(
            {std::u16string(catalogueText(Section::Messages, msg::LastNotSmaller)) + tail,
             sizeCaption, true});
    return questions;
}
