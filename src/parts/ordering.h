// Stable ordering of the whole part list, by ordinal or by whole path.
#pragma once

#include "parts/part_list.h"

// Sorts the list in place by relinking its nodes (bottom-up merge sort, stable).
// Returns true when the first node changed.
bool sortPartList(PartList& list, bool byWholePath);
