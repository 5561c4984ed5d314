// Finding a listed part by what the list view shows of it, for the search the list view makes
// as the user types while it has the focus.
#pragma once

#include "parts/part_list.h"

#include <string_view>

// The first position from `start` on whose path begins with `typed` (`prefix`) or is `typed`,
// compared without regard to case; with `wrap` the search goes on from the top up to `start`.
// -1 when no part matches. A start outside the list starts at the top.
int32_t findPartByPath(const PartList& list, int32_t start, std::u16string_view typed, bool prefix,
                       bool wrap);
