// What the questions before a join find in the list, and the questions they ask.
#pragma once

#include "parts/part_list.h"

#include <cstdint>
#include <string>
#include <vector>

struct SeriesFindings {
    std::u16string listedTwice; // the first path listed again; empty: none
    uint32_t missingCount = 0;
    std::u16string missingText;
    uint32_t sizeCount = 0;
    std::u16string sizeText;
    bool lastSmaller = true;
};

struct SeriesQuestion {
    std::u16string text;
    std::u16string caption;
    bool information = false; // information icon with Yes as default, else warning with No
};

SeriesFindings findSeriesProblems(const PartList& list, bool missingTest, bool sizeTest);

// The questions to ask in order; the join goes on only when each is answered Yes.
std::vector<SeriesQuestion> seriesQuestions(const PartList& list, bool missingTest, bool sizeTest);
