// Which files of a directory listing make up the series of a first part.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ListingEntry {
    std::u16string name;
    bool directory = false;
    uint64_t size = 0;
};

struct SeriesPick {
    std::u16string name;
    uint64_t size; // sizeNotGiven for parts taken from the deferred side list
};

// A path ending in "001", whatever stands before those three characters.
bool isFirstPartPath(std::u16string_view path);
// The path with its last three characters replaced by "???".
std::u16string seriesPattern(std::u16string_view path);
// The ordinal from the last three characters of a name, or 0 when they are not all digits.
int seriesOrdinal(std::u16string_view name);

// The parts 1, 2, 3, ... up to the first missing ordinal, in that order, whatever order the
// listing has. Entries met out of order are deferred and have their size read later.
std::vector<SeriesPick> pickSeries(const std::vector<ListingEntry>& listing);
