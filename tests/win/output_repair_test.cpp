// The repair of a join's output from the PAR 2.0 set beside its parts, driven directly.
#include "win_test_support.h"

#include "base/win/wide.h"
#include "verify/win/output_repair.h"

#include <gtest/gtest.h>

#include <atomic>

// A set without the recovery slices for what the join lacks says how many more it needs, which
// the join tells together with the zeros in the output, however much there is to rebuild: slices
// that would come to more than a 32-bit process can address are no reason to say less.
TEST(OutputRepair, ASetShortOfRecoverySlicesSaysSoHoweverLargeTheRebuild) {
    TempDir dir;
    Par2SetFound par2;
    par2.name = u"s.par2";
    par2.paths = {utf16(dir.file(L"s.par2"))};
    par2.set.sliceSize = 1 << 20;
    par2.set.complete = true;
    Par2File file;
    file.described = true;
    file.name = "s.001";
    file.length = uint64_t(5) << 30; // 5,120 slices
    par2.set.files = {file};
    par2.set.sliceCount = 5120;
    par2.targets = {0};
    ChecksumVerdict verdict;
    verdict.outcome = ChecksumOutcome::PartsDiffer;
    verdict.mismatchedParts = {0};
    // The part the set names is not there; the output is never reached.
    const std::atomic<bool> stop{false};
    const OutputRepair repair = repairOutput(par2, verdict, {dir.file(L"s.001")}, {file.length},
                                             {true}, dir.file(L"s"), stop, [](uint32_t) {});
    EXPECT_EQ(repair.kind, OutputRepair::Shortfall);
    EXPECT_EQ(repair.slices, 5120u);
}
