/*
 * Recognizes numbered parts by the last three characters of their names and picks an unbroken
 * series out of a directory listing. pickSeries takes entries that arrive in order at once, sets
 * the others aside and then draws on those until a number is missing. Ordinal 0 means "not a
 * part", so a series runs from 1 to 999 at most.
 */
#include "parts/series_rule.h"

#include "parts/part_list.h"

namespace {

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

struct Deferred {
    int ordinal;
    std::u16string name;
};

} // namespace

bool isFirstPartPath(std::u16string_view path) {
    size_t n = path.size();
    return n >= 3 && path[n - 1] == u'1' && path[n - 2] == u'0' && path[n - 3] == u'0';
}

std::u16string seriesPattern(std::u16string_view path) {
    // The path needs at least three characters, which isFirstPartPath has checked for any path it
    // accepts.
    return std::u16string(path.substr(0, path.size() - 3)) + u"???";
}

int seriesOrdinal(std::u16string_view name) {
    size_t n = name.size();
    if (n < 3 || !isDigit(name[n - 3]) || !isDigit(name[n - 2]) || !isDigit(name[n - 1]))
        return 0;
    return (name[n - 3] - u'0') * 100 + (name[n - 2] - u'0') * 10 + (name[n - 1] - u'0');
}

std::vector<SeriesPick> pickSeries(const std::vector<ListingEntry>& listing) {
    std::vector<SeriesPick> picks;
    std::vector<Deferred> side;
    int expected = 1;
    for (const ListingEntry& e : listing) {
        if (e.directory)
            continue;
        int ordinal = seriesOrdinal(e.name);
        if (ordinal == 0)
            continue;
        if (ordinal == expected) {
            picks.push_back({e.name, e.size});
            ++expected;
        } else {
            side.push_back({ordinal, e.name});
        }
    }
    // For a listing of 001, 003, 002, 004 the first loop picks 1 and 2, and this one adds 3 and 4.
    for (bool found = true; found;) {
        found = false;
        for (auto it = side.begin(); it != side.end(); ++it) {
            if (it->ordinal == expected) {
                picks.push_back({std::move(it->name), sizeNotGiven});
                side.erase(it);
                ++expected;
                found = true;
                break;
            }
        }
    }
    return picks;
}
