/*
 * Checks how damaged or absent parts of a split file are found, judged and rebuilt from a PAR 2.0
 * set made in memory. Two paths run through the tests. In one, file bytes are scanned for bad
 * slices, a rebuild is planned from their numbers and the recovery exponents, good and recovery
 * slices are added, and the results are copied to their places. In the other, a checksum plan
 * takes in the set, part MD5s are hashed, and a verdict is read. Slice numbers run through the
 * whole set, so a file's own slices start at its firstSlice.
 */
#include "verify/par2_join.h"

#include "par2_builder.h"
#include "verify/checksum_check.h"
#include "verify/par2_packets.h"

#include <gtest/gtest.h>

namespace {

// A set over the parts x.bin.001 to .003 of 480, 480 and 130 bytes in 100-byte slices, with as
// many recovery slices as asked for.
struct Series {
    // What the packets were made from, kept so that a test can compare with the true contents and
    // compute recovery data for an exponent.
    TestSet made;
    Bytes bytes;
    Par2Set set;

    // The parts take 5, 5 and 2 slices, 12 in all, since a short last slice counts as one. With
    // `recovery` 3 the exponents are 0, 1 and 2.
    explicit Series(uint32_t recovery) {
        made = makeTestSet(100, {{"x.bin.001", patterned(480, 1)},
                                 {"x.bin.002", patterned(480, 2)},
                                 {"x.bin.003", patterned(130, 3)}});
        for (const Bytes* p : {&made.main, &made.creator})
            bytes.insert(bytes.end(), p->begin(), p->end());
        for (size_t f = 0; f < made.files.size(); ++f) {
            bytes.insert(bytes.end(), made.descriptions[f].begin(), made.descriptions[f].end());
            bytes.insert(bytes.end(), made.checksums[f].begin(), made.checksums[f].end());
        }
        for (uint32_t e = 0; e < recovery; ++e) {
            const Bytes r = recoveryPacket(made, e);
            bytes.insert(bytes.end(), r.begin(), r.end());
        }
        // The source gets a pointer into `bytes`, so every packet must be in before this line: a
        // later insert could move the buffer.
        set = *readPar2Set({par2MemorySource(bytes.data(), bytes.size())});
    }
    // The name must be one the set holds, as the result of the search is used unchecked. Tests
    // look files up by name and take firstSlice from the entry, so they need not know the order of
    // the set.
    const Par2File& file(const std::string& name) const {
        return *std::find_if(set.files.begin(), set.files.end(),
                             [&](const Par2File& f) { return f.name == name; });
    }
    const Bytes& content(const std::string& name) const {
        return std::find_if(made.files.begin(), made.files.end(),
                            [&](const TestFile& f) { return f.name == name; })
            ->content;
    }
};

// Gives the numbers of the slices that are damaged or not wholly seen among the first `length`
// bytes, fed `piece` bytes at a time. A `length` below the file's own plays a file cut short.
std::vector<uint32_t> scan(const Par2File& file, const Bytes& bytes, size_t length, size_t piece) {
    Par2SliceScan s = beginPar2Scan(file, 100);
    for (size_t at = 0; at < length; at += piece)
        feedPar2Scan(s, bytes.data() + at, std::min(piece, length - at));
    return endPar2Scan(s);
}

// Adds to the rebuild every good slice of the files at hand (`held`), their bytes as `bytesOf`
// gives them, then the recovery slices it chose, as a join does.
template <class BytesOf>
void addGoodAndRecoverySlices(Par2Rebuild& rebuild, const Series& s, const std::vector<bool>& held,
                              BytesOf bytesOf) {
    // Two workers, so that the adding goes through the shared path and not a single thread's.
    WorkShare workers(2);
    std::vector<Par2Piece> inputs, recoveries;
    // Slices in rebuild.missing are left out even where their file is held: their bytes are the
    // damaged ones and would spoil the sums.
    for (const Par2GoodSlice& g : par2GoodSlices(s.set, held, rebuild.missing)) {
        const Par2File& file = s.set.files[g.place.file];
        // The number and the place must agree: offset 200 in a file whose firstSlice is 5 is slice
        // 7.
        EXPECT_EQ(g.slice, file.firstSlice + g.place.offset / 100);
        const Bytes& bytes = bytesOf(file.name);
        // Only a pointer is kept here, and it is read after the loop, so `bytesOf` must return a
        // reference to bytes that live on. That is why the callers' lambdas spell out the return
        // type; left to deduction they would return a copy that dies with each round.
        inputs.push_back({g.slice, bytes.data() + g.place.offset, size_t(g.place.size)});
    }
    addPieces(rebuild, false, 0, inputs, workers);
    // Owns the recovery data until addPieces has read it through the pointers in `recoveries`.
    std::vector<Bytes> r;
    for (size_t j = 0; j < rebuild.exponents.size(); ++j)
        r.push_back(recoveryData(s.made, rebuild.exponents[j]));
    // A recovery piece is numbered by its place in rebuild.exponents, not by its exponent, while
    // the inputs above carry slice numbers of the set.
    for (uint32_t j = 0; j < r.size(); ++j)
        recoveries.push_back({j, r[j].data(), r[j].size()});
    addPieces(rebuild, true, 0, recoveries, workers);
}

} // namespace

TEST(Par2Join, FindsTheDamagedSlicesOfAFile) {
    const Series s(0);
    const Par2File& a = s.file("x.bin.001");
    const uint32_t f = a.firstSlice;
    Bytes damaged = s.content("x.bin.001");
    EXPECT_EQ(scan(a, damaged, damaged.size(), 37), std::vector<uint32_t>{});
    // Byte 250 lies in slice 2, bytes 200 to 299.
    damaged[250] ^= 1;
    damaged[479] ^= 1; // in the short last slice, hashed with zeros to the slice size
    EXPECT_EQ(scan(a, damaged, damaged.size(), 37), (std::vector<uint32_t>{f + 2, f + 4}));
    // A piece of 1000 bytes gives the whole file in one feed, and 37 makes pieces straddle slice
    // borders; the result must not hang on how the bytes arrive.
    EXPECT_EQ(scan(a, damaged, damaged.size(), 1000), (std::vector<uint32_t>{f + 2, f + 4}));
    // Cut short: the slice it ends in and those after it were not seen.
    const Bytes good = s.content("x.bin.001");
    EXPECT_EQ(scan(a, good, 250, 64), (std::vector<uint32_t>{f + 2, f + 3, f + 4}));
    // At 300 bytes slice 2 has just been completed, so it counts as good although nothing follows
    // it.
    EXPECT_EQ(scan(a, good, 300, 64), (std::vector<uint32_t>{f + 3, f + 4}));
}

TEST(Par2Join, RebuildsDamagedSlicesToTheirPlaces) {
    const Series s(3);
    const Par2File& b = s.file("x.bin.002");
    Bytes damaged = s.content("x.bin.002");
    // Bytes 5 and 470 fall in the first and the last slice of the file, so both a full slice and a
    // short one are rebuilt.
    damaged[5] ^= 1;
    damaged[470] ^= 1;
    const std::vector<uint32_t> missing = scan(b, damaged, damaged.size(), 64);
    ASSERT_EQ(missing.size(), 2u);
    std::vector<uint32_t> exponents;
    // One exponent more than is needed: three recovery slices stand against two missing ones.
    for (const Par2RecoverySlice& r : s.set.recovery)
        exponents.push_back(r.exponent);
    Par2Rebuild rebuild = planPar2Rebuild(s.set.sliceCount, 100, missing, exponents, notStopped);
    ASSERT_EQ(rebuild.shortfall, 0u);
    // Every slice of the files but the missing ones, where they are; none of a file not at hand.
    for (const Par2GoodSlice& g : par2GoodSlices(s.set, {true, false, true}, {}))
        EXPECT_NE(g.place.file, 1u);
    // With every file at hand, 12 slices less the 2 missing leave 10.
    EXPECT_EQ(par2GoodSlices(s.set, {true, true, true}, missing).size(),
              s.set.sliceCount - missing.size());
    addGoodAndRecoverySlices(rebuild, s, {true, true, true},
                             [&](const std::string& name) -> const Bytes& {
                                 // The damaged bytes are handed over as they are, so the rebuild
                                 // comes out right only if the bad slices are left out of the
                                 // inputs.
                                 return name == "x.bin.002" ? damaged : s.content(name);
                             });
    // rebuild.slices runs parallel to `missing`: entry j holds the bytes of slice missing[j].
    for (size_t j = 0; j < missing.size(); ++j) {
        const Par2SlicePlace place = par2SlicePlace(s.set, missing[j]);
        EXPECT_EQ(s.set.files[place.file].name, "x.bin.002");
        // Copies place.size bytes and not the slice size: for the last slice that is 80 at offset
        // 400, and 100 would run past the end of the file.
        std::copy_n(rebuild.slices[j].begin(), place.size,
                    damaged.begin() + std::ptrdiff_t(place.offset));
    }
    EXPECT_EQ(damaged, s.content("x.bin.002"));
    EXPECT_EQ(par2SlicePlace(s.set, missing[1]).size, 80u); // cut to the file's length
}

// The set's MD5s judged as any checksum file's: a set names every file it holds, so a part
// it names but the list lacks shows.
TEST(Par2Join, TheSetsFilesAreEntries) {
    const Series s(0);
    // Judges the parts in `names` against the set, with the first byte of part `damagedPart`
    // flipped; -1 matches no index and leaves all good. The checks inside are EXPECT, since ASSERT
    // returns without a value and cannot stand in a lambda that gives one back.
    const auto verdictOf = [&](std::vector<std::u16string> names, int damagedPart) {
        ChecksumJoin join;
        for (const std::u16string& n : names) {
            join.partPaths.push_back(u"D:\\dl\\" + n);
            // Narrowing one character at a time is enough for these names, which are plain ASCII.
            const std::string name(n.begin(), n.end());
            join.partSizes.push_back(s.content(name).size());
        }
        join.outputPath = u"D:\\dl\\x.bin";
        ChecksumPlan plan = checksumPlanFor(join);
        // Two of the three are expected, which goes with the two names that begin with the
        // output's; one has its extension in capitals.
        const auto files = par2FilesToRead(
            {u"D:\\dl\\x.bin.par2", u"D:\\dl\\x.bin.vol0+1.PAR2", u"D:\\dl\\other.par2"}, join);
        EXPECT_EQ(files.size(), 2u);
        // Must come before startHashingFor, which reads from the plan which digests are wanted.
        // The set is what makes part MD5s wanted here.
        addPar2Set(plan, files, s.set);
        JoinHashing hashing;
        startHashingFor(hashing, plan, false, false);
        EXPECT_TRUE(hashing.partMd5On);
        for (size_t i = 0; i < names.size(); ++i) {
            Bytes bytes = s.content(std::string(names[i].begin(), names[i].end()));
            if (int(i) == damagedPart)
                bytes[0] ^= 1;
            // One digest for each part in list order, as the verdict names mismatched parts by
            // their index.
            hashing.partMd5s.push_back(md5Of(bytes.data(), bytes.size()));
        }
        const ChecksumVerdict verdict = verifyChecksums(plan, hashing, finalWholeDigests(hashing));
        EXPECT_EQ(plan.par2->name, u"x.bin.par2");
        return std::pair(verdict.outcome, verdict.mismatchedParts);
    };
    using V = std::pair<ChecksumOutcome, std::vector<int32_t>>;
    const std::vector<std::u16string> all{u"x.bin.001", u"x.bin.002", u"x.bin.003"};
    EXPECT_EQ(verdictOf(all, -1), V(ChecksumOutcome::Verified, {}));
    EXPECT_EQ(verdictOf(all, 1), V(ChecksumOutcome::PartsDiffer, {1}));
    // Both listed parts are good, yet the set also names x.bin.003, so the join cannot pass as
    // verified.
    EXPECT_EQ(verdictOf({u"x.bin.001", u"x.bin.002"}, -1), V(ChecksumOutcome::UnlistedParts, {}));
}

// A main packet may name files outside its recovery set, described by their MD5 alone: they are
// entries like the others, so that a series that goes on in them does not end where the
// recovery set does.
TEST(Par2Join, FilesOutsideTheRecoverySetAreEntriesToo) {
    const TestSet made =
        makeTestSet(100, {{"x.bin.001", patterned(480, 1)}, {"x.bin.002", patterned(480, 2)}},
                    {{"x.bin.003", patterned(130, 3)}});
    Bytes bytes;
    // The main packet goes in last, so the reader meets the descriptions before the packet that
    // says which files belong to the set.
    for (const std::vector<Bytes>* packets : {&made.descriptions, &made.checksums})
        for (const Bytes& p : *packets)
            bytes.insert(bytes.end(), p.begin(), p.end());
    bytes.insert(bytes.end(), made.main.begin(), made.main.end());
    const Par2Set set = *readPar2Set({par2MemorySource(bytes.data(), bytes.size())});
    ASSERT_TRUE(set.complete);
    ASSERT_EQ(set.files.size(), 2u); // the recovery set alone has slices
    // Searches the files inside and outside the recovery set alike and returns a copy, which the
    // caller may damage freely.
    const auto contentOf = [&](const std::u16string& name) {
        for (const auto* files : {&made.files, &made.others})
            for (const TestFile& f : *files)
                if (std::u16string(f.name.begin(), f.name.end()) == name)
                    return f.content;
        return Bytes();
    };
    // The same set is judged with three lists. In the last one index 2 is x.bin.003, which has no
    // slices in the set but is still checked by its MD5.
    const struct {
        const char* name;
        std::vector<std::u16string> listed;
        int damagedPart;
        ChecksumOutcome outcome;
    } cases[] = {
        {"the recovery set's parts alone",
         {u"x.bin.001", u"x.bin.002"},
         -1,
         ChecksumOutcome::UnlistedParts},
        {"every part", {u"x.bin.001", u"x.bin.002", u"x.bin.003"}, -1, ChecksumOutcome::Verified},
        {"the part outside damaged",
         {u"x.bin.001", u"x.bin.002", u"x.bin.003"},
         2,
         ChecksumOutcome::PartsDiffer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChecksumJoin join;
        for (const std::u16string& n : c.listed) {
            join.partPaths.push_back(u"D:\\dl\\" + n);
            join.partSizes.push_back(contentOf(n).size());
        }
        join.outputPath = u"D:\\dl\\x.bin";
        ChecksumPlan plan = checksumPlanFor(join);
        addPar2Set(plan, {{u"D:\\dl\\", u"x.bin.par2", true}}, set);
        // Nothing to rebuild where it has no slices of it.
        EXPECT_TRUE(par2MissingParts(plan, join).empty());
        JoinHashing hashing;
        startHashingFor(hashing, plan, false, false);
        for (size_t i = 0; i < c.listed.size(); ++i) {
            Bytes b = contentOf(c.listed[i]);
            if (int(i) == c.damagedPart)
                b[0] ^= 1;
            hashing.partMd5s.push_back(md5Of(b.data(), b.size()));
        }
        EXPECT_EQ(verifyChecksums(plan, hashing, finalWholeDigests(hashing)).outcome, c.outcome);
    }

    // A file outside the recovery set that it does not describe: where the series ends is not
    // known.
    Bytes undescribed;
    // The main packet still names three files, but only the two in the recovery set are described,
    // so the third has no name or MD5 to go by.
    for (const Bytes* p : {&made.main, &made.descriptions[0], &made.descriptions[1]})
        undescribed.insert(undescribed.end(), p->begin(), p->end());
    ChecksumJoin join;
    join.partPaths = {u"D:\\dl\\x.bin.001", u"D:\\dl\\x.bin.002"};
    join.partSizes = {480, 480};
    join.outputPath = u"D:\\dl\\x.bin";
    ChecksumPlan plan = checksumPlanFor(join);
    addPar2Set(plan, {{u"D:\\dl\\", u"x.bin.par2", true}},
               readPar2Set({par2MemorySource(undescribed.data(), undescribed.size())}));
    JoinHashing hashing;
    startHashingFor(hashing, plan, false, false);
    // Taken by value because the list holds literals, each of which is turned into a string here.
    for (const std::u16string n : {u"x.bin.001", u"x.bin.002"}) {
        const Bytes b = contentOf(n);
        hashing.partMd5s.push_back(md5Of(b.data(), b.size()));
    }
    // Both MD5s match, and still the verdict is not Verified: the file without a description might
    // be x.bin.003. Where it was described, the same list gave UnlistedParts.
    EXPECT_EQ(verifyChecksums(plan, hashing, finalWholeDigests(hashing)).outcome,
              ChecksumOutcome::EndNotShown);
}

// A part the set names that the folder lacks: each of its slices is rebuilt, and each goes to
// its place in that part; with too few recovery slices, how many more would do.
TEST(Par2Join, RebuildsAPartThatIsNotThere) {
    // x.bin.002 has 5 slices, and byte 150 damages slice 1 of x.bin.001, a sixth. So 5 recovery
    // slices do for the part alone, 7 leave one over, 5 against 6 fall one short, and none against
    // 5 fall short by all 5.
    const struct {
        const char* name;
        uint32_t recovery;
        std::vector<size_t> damagedAt; // bytes of x.bin.001 flipped
        uint32_t shortfall;
    } cases[] = {
        {"as many recovery slices as its slices", 5, {}, 0},
        {"more, with a damaged slice of another part too", 7, {150}, 0},
        {"one short, with that damage", 5, {150}, 1},
        {"none", 0, {}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Series s(c.recovery);
        const Par2File& b = s.file("x.bin.002");
        Bytes a = s.content("x.bin.001");
        for (size_t at : c.damagedAt)
            a[at] ^= 1;
        std::vector<bool> absent;
        // Flags go by index in set.files, so they are built by walking the files and not written
        // out in a fixed order.
        for (const Par2File& file : s.set.files)
            absent.push_back(file.name == "x.bin.002");
        // Joins the slices of the absent part with those the scan found bad in a part that is
        // there. The result must be sorted, or the binary search below would not hold.
        const std::vector<uint32_t> missing =
            par2SlicesToRebuild(s.set, absent, scan(s.file("x.bin.001"), a, a.size(), 64));
        // Adding damagedAt.size() is right only while each flipped byte lies in a slice of its
        // own.
        ASSERT_EQ(missing.size(), 5 + c.damagedAt.size());
        for (uint32_t k = 0; k < 5; ++k)
            EXPECT_TRUE(std::binary_search(missing.begin(), missing.end(), b.firstSlice + k));
        std::vector<uint32_t> exponents;
        for (const Par2RecoverySlice& r : s.set.recovery)
            exponents.push_back(r.exponent);
        Par2Rebuild rebuild =
            planPar2Rebuild(s.set.sliceCount, 100, missing, exponents, notStopped);
        EXPECT_EQ(rebuild.shortfall, c.shortfall);
        // With too few recovery slices there is nothing to solve, so the case ends at the count.
        if (c.shortfall)
            continue;
        // x.bin.001 counts as held even when damaged; its bad slice is kept out by
        // rebuild.missing.
        std::vector<bool> held;
        for (bool notThere : absent)
            held.push_back(!notThere);
        addGoodAndRecoverySlices(rebuild, s, held, [&](const std::string& name) -> const Bytes& {
            return name == "x.bin.001" ? a : s.content(name);
        });
        // Filled with a marker so that a slice never written, or put in the wrong place, shows in
        // the comparison.
        Bytes rebuilt(b.length, 0xEE);
        for (size_t j = 0; j < missing.size(); ++j) {
            const Par2SlicePlace place = par2SlicePlace(s.set, missing[j]);
            // In the case with seven recovery slices, one of the rebuilt slices belongs to
            // x.bin.001 and has no place in this buffer.
            if (s.set.files[place.file].name == "x.bin.002")
                std::copy_n(rebuild.slices[j].begin(), place.size,
                            rebuilt.begin() + std::ptrdiff_t(place.offset));
        }
        EXPECT_EQ(rebuilt, s.content("x.bin.002"));
    }
}

// Where the parts the set names and the list lacks go: after the first listed part, in a gap
// or past the last, and only when the set and the list leave no doubt.
TEST(Par2Join, PartsTheSetNamesThatAreNotListed) {
    const Series s(0);
    // A set whose second file is no part of the series, so nothing can be said of where it would
    // go.
    const TestSet withReadme =
        makeTestSet(100, {{"x.bin.001", patterned(480, 1)}, {"readme.txt", patterned(20, 4)}});
    Bytes readmeBytes;
    for (const Bytes* p :
         {&withReadme.main, &withReadme.descriptions[0], &withReadme.descriptions[1],
          &withReadme.checksums[0], &withReadme.checksums[1]})
        readmeBytes.insert(readmeBytes.end(), p->begin(), p->end());
    const Par2Set readmeSet =
        *readPar2Set({par2MemorySource(readmeBytes.data(), readmeBytes.size())});
    using Found = std::vector<std::tuple<size_t, std::u16string, uint64_t>>;
    // Each found entry is the list index the part goes before, its path and its length. Index 2
    // with two parts listed means past the end. Two parts in a row share index 1, as the index
    // counts listed parts only. `set` is a reference, so the sets must outlive the table.
    const struct {
        const char* name;
        std::vector<std::u16string> listed;
        const Par2Set& set;
        Found found;
    } cases[] = {
        {"the last", {u"x.bin.001", u"x.bin.002"}, s.set, {{2, u"D:\\dl\\x.bin.003", 130}}},
        {"in a gap", {u"x.bin.001", u"x.bin.003"}, s.set, {{1, u"D:\\dl\\x.bin.002", 480}}},
        {"two in a row",
         {u"x.bin.001"},
         s.set,
         {{1, u"D:\\dl\\x.bin.002", 480}, {1, u"D:\\dl\\x.bin.003", 130}}},
        {"every one listed", {u"x.bin.001", u"x.bin.002", u"x.bin.003"}, s.set, {}},
        {"before the first listed", {u"x.bin.002", u"x.bin.003"}, s.set, {}},
        {"listed out of order", {u"x.bin.003", u"x.bin.001"}, s.set, {}},
        {"the set names a file of another kind", {u"x.bin.001"}, readmeSet, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChecksumJoin join;
        for (const std::u16string& n : c.listed) {
            join.partPaths.push_back(u"D:\\dl\\" + n);
            // Every listed part is given 480 bytes, even x.bin.003; the lengths expected are those
            // of the parts not listed, which come from the set.
            join.partSizes.push_back(480);
        }
        join.outputPath = u"D:\\dl\\x.bin";
        ChecksumPlan plan = checksumPlanFor(join);
        addPar2Set(plan, {{u"D:\\dl\\", u"x.bin.par2", true}}, c.set);
        Found found;
        // The order counts as well: parts that share an index must come in the order of the
        // series.
        for (const Par2MissingPart& part : par2MissingParts(plan, join)) {
            found.emplace_back(part.before, part.path, part.length);
            EXPECT_EQ(c.set.files[part.file].length, part.length);
        }
        EXPECT_EQ(found, c.found);
    }
}
