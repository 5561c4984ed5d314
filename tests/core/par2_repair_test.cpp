#include "verify/par2_repair.h"

#include "par2_builder.h"
#include "verify/par2_packets.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

// The input slices of a set, in the set's order.
std::vector<Bytes> inputSlices(const TestSet& s) {
    std::vector<Bytes> slices;
    for (const TestFile& f : s.files)
        for (size_t i = 0; i < sliceCountOf(f, s.sliceSize); ++i)
            slices.push_back(sliceOf(f.content, s.sliceSize, i));
    return slices;
}

// Feeds what a join would, over three threads: the good slices, the last first, four at a time
// in pieces that start at odd offsets and stop short of a file's end, and the recovery slices
// two at a time in pieces that the threads share.
void feed(Par2Rebuild& rebuild, const std::vector<Bytes>& slices,
          const std::vector<Bytes>& recovery, uint64_t lastLength) {
    WorkShare workers(3);
    std::vector<uint32_t> good;
    for (size_t i = slices.size(); i-- > 0;)
        if (!std::binary_search(rebuild.missing.begin(), rebuild.missing.end(), uint32_t(i)))
            good.push_back(uint32_t(i));
    for (size_t first = 0; first < good.size(); first += 4)
        for (size_t at = 0; at < 100; at += 37) {
            std::vector<Par2Piece> pieces;
            for (size_t g = first; g < std::min(good.size(), first + 4); ++g) {
                const size_t length =
                    good[g] + 1 == slices.size() ? size_t(lastLength) : slices[good[g]].size();
                if (at < length)
                    pieces.push_back(
                        {good[g], slices[good[g]].data() + at, std::min<size_t>(37, length - at)});
            }
            addPieces(rebuild, false, at, pieces, workers);
        }
    for (uint32_t k = 0; k < rebuild.exponents.size(); k += 2) {
        std::vector<Par2Piece> pieces;
        for (uint32_t j = k; j < std::min<size_t>(rebuild.exponents.size(), k + 2); ++j)
            pieces.push_back({j, recovery[rebuild.exponents[j]].data(), recovery[0].size()});
        addPieces(rebuild, true, 0, pieces, workers);
    }
}

TEST(Par2Repair, RebuildsMissingSlicesOrSaysHowManyMoreAreNeeded) {
    // Nine slices: five of the first file (its last short), three of the second, and one short
    // slice of the third, which ends the set.
    const TestSet s = makeTestSet(
        100, {{"a", patterned(480, 1)}, {"b", patterned(300, 2)}, {"c", patterned(10, 3)}});
    const std::vector<Bytes> slices = inputSlices(s);
    ASSERT_EQ(slices.size(), 9u);
    std::vector<Bytes> recovery;
    for (uint32_t e = 0; e < 5; ++e)
        recovery.push_back(recoveryData(s, e));
    const uint64_t lastLength =
        s.files.back().content.size() % 100 ? s.files.back().content.size() % 100 : 100;
    const std::vector<uint32_t> allExponents{0, 1, 2, 3, 4};

    // The slices of b, wherever the main packet puts it.
    uint32_t first = 0;
    std::vector<uint32_t> wholeFile;
    for (const TestFile& f : s.files) {
        if (f.name == "b")
            for (uint32_t i = 0; i < sliceCountOf(f, 100); ++i)
                wholeFile.push_back(first + i);
        first += uint32_t(sliceCountOf(f, 100));
    }

    const struct {
        const char* name;
        std::vector<uint32_t> missing;
        std::vector<uint32_t> exponents;
        uint32_t shortfall;
    } cases[] = {
        {"one slice", {2}, allExponents, 0},
        {"several, the set's last among them", {8, 0, 4}, allExponents, 0},
        {"a whole file", wholeFile, allExponents, 0},
        {"as many as there are recovery slices", {1, 3, 5, 7, 8}, allExponents, 0},
        {"from the later recovery slices only", {6, 7}, {3, 4}, 0},
        {"two more than there are recovery slices", {0, 1, 2, 3, 4, 5, 6}, allExponents, 2},
        {"one recovery slice twice", {0, 1}, {3, 3}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Par2Rebuild rebuild = planPar2Rebuild(9, 100, c.missing, c.exponents, notStopped);
        EXPECT_EQ(rebuild.shortfall, c.shortfall);
        if (c.shortfall) {
            EXPECT_TRUE(rebuild.slices.empty());
            continue;
        }
        ASSERT_EQ(rebuild.missing.size(), c.missing.size());
        ASSERT_EQ(rebuild.exponents.size(), c.missing.size());
        feed(rebuild, slices, recovery, lastLength);
        for (size_t j = 0; j < rebuild.missing.size(); ++j)
            EXPECT_EQ(rebuild.slices[j], slices[rebuild.missing[j]]) << rebuild.missing[j];
    }
}

// Solving for thousands of slices takes minutes: a stop asked for meanwhile is heeded there, with
// nothing planned and nothing set aside.
TEST(Par2Repair, AStopGivesUpThePlan) {
    const std::atomic<bool> stop{true};
    const Par2Rebuild rebuild = planPar2Rebuild(9, 100, {1, 2, 3}, {0, 1, 2, 3}, stop);
    EXPECT_EQ(rebuild.shortfall, 0u);
    EXPECT_TRUE(rebuild.exponents.empty());
    EXPECT_TRUE(rebuild.inverse.empty());
    EXPECT_TRUE(rebuild.slices.empty());
}

// Pieces that start at an odd offset and are long enough for every thread to take a share of
// them: each word is added to by one thread, or ThreadSanitizer reports the two.
TEST(Par2Repair, ThreadsSharePiecesThatStartAtAnOddOffset) {
    const TestSet s = makeTestSet(4096, {{"a", patterned(3 * 4096, 1)}});
    const std::vector<Bytes> slices = inputSlices(s);
    const Bytes recovery = recoveryData(s, 0);
    Par2Rebuild rebuild = planPar2Rebuild(3, 4096, {1}, {0}, notStopped);
    WorkShare workers(4);
    for (const uint64_t at : {0, 1001}) {
        const size_t n = at ? 4096 - at : 1001;
        addPieces(rebuild, false, at,
                  {{0, slices[0].data() + at, n}, {2, slices[2].data() + at, n}}, workers);
        addPieces(rebuild, true, at, {{0, recovery.data() + at, n}}, workers);
    }
    EXPECT_EQ(rebuild.slices[0], slices[1]);
}

// The recovery slices of a set made by another program rebuild what this code takes away: a
// slice of one file and the last two of the other, the short last one among them.
TEST(Par2Repair, RebuildsFromASetMadeByAnotherProgram) {
    const Bytes index = fixture("set.par2"), volume = fixture("set.vol0+3.par2");
    const auto set = readPar2Set({par2MemorySource(index.data(), index.size()),
                                  par2MemorySource(volume.data(), volume.size())});
    ASSERT_TRUE(set && set->complete);
    ASSERT_EQ(set->recovery.size(), 3u);

    std::vector<Bytes> slices(set->sliceCount);
    std::vector<uint32_t> missing;
    for (const Par2File& f : set->files) {
        const int k = f.name == "data.001" ? 1 : 2;
        const Bytes content = fixtureContent(k, size_t(f.length));
        for (uint32_t i = 0; i < f.slices.size(); ++i)
            slices[f.firstSlice + i] = sliceOf(content, set->sliceSize, i);
        if (k == 1)
            missing.push_back(f.firstSlice + 1);
        else
            missing.insert(missing.end(), {f.firstSlice + 1, f.firstSlice + 2});
    }
    std::vector<uint32_t> exponents;
    for (const Par2RecoverySlice& r : set->recovery)
        exponents.push_back(r.exponent);
    Par2Rebuild rebuild =
        planPar2Rebuild(set->sliceCount, set->sliceSize, missing, exponents, notStopped);
    ASSERT_EQ(rebuild.shortfall, 0u);
    WorkShare workers(2);
    std::vector<Par2Piece> inputs, recoveries;
    for (uint32_t i = 0; i < slices.size(); ++i)
        if (!std::binary_search(rebuild.missing.begin(), rebuild.missing.end(), i))
            inputs.push_back({i, slices[i].data(), slices[i].size()});
    addPieces(rebuild, false, 0, inputs, workers);
    for (uint32_t k = 0; k < rebuild.exponents.size(); ++k) {
        const auto r = std::find_if(set->recovery.begin(), set->recovery.end(), [&](const auto& r) {
            return r.exponent == rebuild.exponents[k];
        });
        const Bytes& file = r->source ? volume : index;
        recoveries.push_back({k, file.data() + r->offset, size_t(set->sliceSize)});
    }
    addPieces(rebuild, true, 0, recoveries, workers);
    for (size_t j = 0; j < rebuild.missing.size(); ++j)
        EXPECT_EQ(rebuild.slices[j], slices[rebuild.missing[j]]) << rebuild.missing[j];
}

} // namespace
