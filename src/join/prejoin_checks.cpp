#include "join/prejoin_checks.h"

#include "i18n/format.h"
#include "parts/validation.h"

#include <algorithm>
#include <set>

namespace {

// Up to 8 numbers, the first alone and each later one after ", ".
void appendNumber(std::u16string& text, uint32_t number) {
    if (!text.empty())
        text += u", ";
    text += formatText(u"%d", u"%d", {static_cast<int32_t>(number)});
}

constexpr char16_t moreTail[] = u", ..";

// The ordinals missing between 1 and the highest one listed, in ascending order, whatever the
// order and repetitions of the list; the walk ends once more than eight are known.
void findMissingOrdinals(const PartList& list, SeriesFindings& f) {
    std::vector<uint32_t> present{1};
    for (const PartNode* n = list.first->next; n; n = n->next)
        present.push_back(n->item.ordinal);
    std::sort(present.begin(), present.end());
    present.erase(std::unique(present.begin(), present.end()), present.end());
    for (size_t i = 1; i < present.size(); ++i) {
        for (uint32_t candidate = present[i - 1] + 1; candidate < present[i]; ++candidate) {
            if (f.missingCount++ == 8) {
                f.missingText += moreTail;
                return;
            }
            appendNumber(f.missingText, candidate);
        }
    }
}

// Windows compares paths without regard to case; ASCII letters are folded, as the intake keeps
// the spelling that it was given.
std::u16string foldedPath(const std::u16string& path) {
    std::u16string folded = path;
    for (char16_t& c : folded)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
    return folded;
}

// The first path that the list holds more than once, in list order; empty when none.
std::u16string firstListedTwice(const PartList& list) {
    std::set<std::u16string> seen;
    for (const PartNode* n = list.first; n; n = n->next)
        if (!seen.insert(foldedPath(n->item.path)).second)
            return n->item.path;
    return {};
}

} // namespace

SeriesFindings findSeriesProblems(const PartList& list, bool missingTest, bool sizeTest) {
    SeriesFindings f;
    if (!list.first)
        return f;
    if (missingTest) {
        f.listedTwice = firstListedTwice(list);
        findMissingOrdinals(list, f);
    }
    const uint64_t firstSize = list.first->item.size;
    bool sizeTailWritten = false;
    for (const PartNode* n = list.first->next; n; n = n->next) {
        const PartItem& item = n->item;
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
    if (!f.listedTwice.empty())
        questions.push_back(
            {formatCatalogue(Section::Messages, msg::ListedTwice, {f.listedTwice}) + tail,
             catalogueText(Section::Messages, msg::MissingCaption), false});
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
