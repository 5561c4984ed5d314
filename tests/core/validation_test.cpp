/*
 * Runs validateSeries over a table of small part lists and compares the status of each part
 * afterwards. A row gives the parts with their starting statuses, three switches and the expected
 * result; build turns it into a fresh PartList, which validateSeries then changes in place. A last
 * case covers the empty list.
 */
#include "parts/validation.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace {

struct Part {
    uint32_t ordinal;
    uint64_t size;
    // The status held before validation, so a row can start with a stale warning or a read error.
    PartStatus status = StatusOk;
};

// A series x.001, x.002, ... whose paths carry the given ordinals.
std::u16string seriesPath(uint32_t ordinal) {
    char name[32];
    // Pads to at least three digits: 4 gives x.004, while 4294967295 gives all ten and still fits
    // the buffer.
    std::snprintf(name, sizeof name, "C:\\s\\x.%03u", ordinal);
    return std::u16string(name, name + std::strlen(name));
}

void build(PartList& list, const std::vector<Part>& parts, const std::u16string& firstPath) {
    for (const Part& p : parts) {
        // Only the first part can take firstPath, as list.first is null just until the first
        // insertion. The ordinal itself is never passed on; it reaches the list through the path
        // alone.
        std::u16string path = list.first || firstPath.empty() ? seriesPath(p.ordinal) : firstPath;
        insertPart(list, -1, false, path, p.size, p.status, false);
    }
}

constexpr auto O = StatusOk;
constexpr auto U = StatusUnexpectedOrdinal;
constexpr auto M = StatusSizeMismatch;
constexpr auto L = StatusLastLarger;
constexpr auto R = StatusCannotRead;

} // namespace

TEST(ValidateSeries, Rules) {
    struct Row {
        const char* name;
        std::vector<Part> parts;
        bool missing, size, reset;
        // Each ordinal is judged against the part before, not its position: in 1, 2, 4, 5 only 4
        // is flagged. A later unreadable part does not count as a predecessor, so 1, 2 (R), 3
        // flags 3. With sizes 100, 100, 150 and ordinals 1, 2, 4, the last part gets U rather than
        // L.
        std::vector<PartStatus> expected;
        std::u16string firstPath = u"";
    } rows[] = {
        {"gap flags only the part after it",
         {{1, 9}, {2, 9}, {4, 9}, {5, 9}},
         true,
         true,
         false,
         {O, O, U, O}},
        {"back and forth", {{1, 9}, {3, 9}, {2, 9}}, true, true, false, {O, U, U}},
        {"repeat", {{1, 9}, {2, 9}, {2, 9}, {3, 9}}, true, true, false, {O, O, U, O}},
        {"no ordinal follows the largest",
         {{1, 9}, {4294967295, 9}, {0, 9}},
         true,
         true,
         false,
         {O, U, U}},
        {"error part passed over", {{1, 9}, {2, 9, R}, {3, 9}}, true, true, false, {O, R, U}},
        {"sizes, smaller last",
         {{1, 100}, {2, 100}, {3, 99}, {4, 50}},
         true,
         true,
         false,
         {O, O, M, O}},
        {"larger last", {{1, 100}, {2, 100}, {3, 100}, {4, 150}}, true, true, false, {O, O, O, L}},
        {"equal last", {{1, 100}, {2, 100}, {3, 100}}, true, true, false, {O, O, O}},
        {"gap at a larger last", {{1, 100}, {2, 100}, {4, 150}}, true, true, false, {O, O, U}},
        {"first not 001", {{2, 9, U}, {3, 9, R}}, true, true, false, {O, R}},
        {"ordinal 1 without .001",
         {{1, 9, M}, {3, 9, R}},
         true,
         true,
         false,
         {O, R},
         u"C:\\s\\x1.bin"},
        {"sizes only", {{1, 100}, {5, 100}, {3, 90}, {4, 10}}, false, true, false, {O, O, M, O}},
        {"both off, no reset", {{1, 100}, {5, 7, U}, {3, 9, R}}, false, false, false, {O, O, R}},
        {"both off, reset", {{1, 100}, {5, 7, U}, {3, 9, R}}, false, false, true, {O, O, R}},
        {"stale warning on the first part", {{1, 100, U}, {2, 100}}, true, true, false, {O, O}},
        {"error on the first part stays", {{1, 100, R}, {2, 100}}, true, true, false, {R, O}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        PartList list;
        build(list, r.parts, r.firstPath);
        validateSeries(list, r.missing, r.size, r.reset);
        EXPECT_EQ(statuses(list), r.expected);
        // The category is stored beside the status, so a status changed without it would show
        // here.
        for (PartNode* n = list.first; n; n = n->next)
            EXPECT_EQ(n->item.category, categoryOf(n->item.status));
    }
}

TEST(ValidateSeries, EmptyListIsLeftAlone) {
    PartList list;
    validateSeries(list, true, true, true);
    EXPECT_EQ(list.count, 0u);
}
