// Gives every part a status that warns about a broken series.
#pragma once

#include "parts/part_list.h"

// True when the first part looks like the start of a numbered series: ordinal 1 and a
// path ending in ".001".
bool startsSeries(const PartItem& first);

void validateSeries(PartList& list, bool missingTest, bool sizeTest, bool resetWhenTestsOff);
