// The repair of a join's output from the PAR 2.0 set beside its parts, driven directly.
#include "win_test_support.h"

#include "../core/par2_builder.h"
#include "base/win/wide.h"
#include "verify/par2_packets.h"
#include "verify/win/output_repair.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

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

namespace {

std::string asText(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

Bytes readAll(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A join of parts cut from `whole` at `partSizes` checked against a set made over the parts, or
// over the whole file (`overWhole`), with recovery slices of the given exponents; the parts
// `absent` are not in the folder, and the output holds zeros in their room.
struct RepairCase {
    const char* name;
    uint64_t sliceSize;
    std::vector<size_t> partSizes;
    bool overWhole;
    std::vector<uint32_t> exponents;
    std::vector<size_t> damaged; // offsets in the whole file of bytes changed in the parts
    std::vector<size_t> absent;
    uint32_t rebuilt;
};

} // namespace

// The output the join left is, once repaired, the file the parts were cut from, to the byte:
// slices across the parts' boundaries, a short last slice, stripes within a slice and more
// slices than one batch reads at a time, recovery slices other than the first ones, and parts
// the folder lacks in the middle and at the end. The parts stay as they were.
TEST(OutputRepair, RebuildsTheOutputToTheByte) {
    constexpr size_t mib = 1 << 20;
    const RepairCase cases[] = {
        {"over the whole file in slices of two stripes, 20 of them",
         mib + 4096,
         {7 * mib, 7 * mib, 6 * mib},
         true,
         {5, 6, 7},
         {7 * mib - 1, 7 * mib + 5, 17 * mib, 20 * mib - 1},
         {},
         3},
        {"over the parts in 300 slices, their last and first damaged",
         65536,
         {8 * mib, 8 * mib, 3 * mib + 100},
         false,
         {0, 1, 2, 3},
         {8 * mib - 1, 16 * mib, 19 * mib + 99},
         {},
         3},
        {"over the parts, the middle one not there and the last damaged",
         100,
         {480, 480, 130},
         false,
         {2, 3, 4, 5, 6, 7, 8},
         {1089},
         {1},
         6},
        {"over the parts, the last one not there", 100, {480, 480, 130}, false, {0, 1}, {}, {2}, 2},
    };
    for (const RepairCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        size_t total = 0;
        for (size_t size : c.partSizes)
            total += size;
        const Bytes whole = patterned(total, 7);
        std::vector<TestFile> files;
        std::vector<std::wstring> parts;
        std::vector<uint64_t> sizes(c.partSizes.begin(), c.partSizes.end());
        std::vector<bool> absent(sizes.size());
        for (size_t i = 0, at = 0; i < sizes.size(); at += c.partSizes[i++]) {
            const std::string name = "x.bin.00" + std::to_string(i + 1);
            files.push_back({name, Bytes(whole.begin() + std::ptrdiff_t(at),
                                         whole.begin() + std::ptrdiff_t(at + c.partSizes[i]))});
            parts.push_back(dir.file(std::wstring(name.begin(), name.end())));
        }
        const TestSet made = c.overWhole ? makeTestSet(c.sliceSize, {{"x.bin", whole}})
                                         : makeTestSet(c.sliceSize, files);
        Bytes index = made.main;
        for (size_t f = 0; f < made.files.size(); ++f)
            for (const Bytes* p : {&made.descriptions[f], &made.checksums[f]})
                index.insert(index.end(), p->begin(), p->end());
        for (uint32_t e : c.exponents) {
            const Bytes r = recoveryPacket(made, e);
            index.insert(index.end(), r.begin(), r.end());
        }
        Bytes output = whole;
        for (size_t at : c.damaged)
            output[at] ^= 0x5A;
        std::vector<Bytes> partsMade;
        for (size_t i = 0, at = 0; i < sizes.size(); at += c.partSizes[i++]) {
            partsMade.emplace_back(output.begin() + std::ptrdiff_t(at),
                                   output.begin() + std::ptrdiff_t(at + c.partSizes[i]));
            if (std::find(c.absent.begin(), c.absent.end(), i) != c.absent.end()) {
                absent[i] = true;
                std::fill_n(output.begin() + std::ptrdiff_t(at), c.partSizes[i], 0);
            } else {
                dir.writeBytes(parts[i].substr(parts[i].rfind(L'\\') + 1), asText(partsMade[i]));
            }
        }
        const std::wstring outputPath = dir.writeBytes(L"x.bin", asText(output));

        Par2SetFound par2;
        par2.name = u"x.bin.par2";
        par2.paths = {utf16(dir.writeBytes(L"x.bin.par2", asText(index)))};
        par2.set = *readPar2Set({par2MemorySource(index.data(), index.size())});
        ASSERT_TRUE(par2.set.complete);
        ChecksumVerdict verdict;
        verdict.outcome =
            c.overWhole ? ChecksumOutcome::WholeDiffers : ChecksumOutcome::PartsDiffer;
        for (const Par2File& f : par2.set.files) {
            const int32_t part = c.overWhole ? wholeFile : int32_t(f.name.back() - '1');
            par2.targets.push_back(part);
            if (part != wholeFile &&
                (absent[size_t(part)] || partsMade[size_t(part)] != files[size_t(part)].content))
                verdict.mismatchedParts.push_back(part);
        }
        std::sort(verdict.mismatchedParts.begin(), verdict.mismatchedParts.end());

        const std::atomic<bool> stop{false};
        const OutputRepair repair =
            repairOutput(par2, verdict, parts, sizes, absent, outputPath, stop, [](uint32_t) {});
        EXPECT_EQ(repair.kind, OutputRepair::Repaired);
        EXPECT_EQ(repair.slices, c.rebuilt);
        EXPECT_TRUE(readAll(outputPath) == whole);
        for (size_t i = 0; i < parts.size(); ++i)
            EXPECT_TRUE(absent[i] || readAll(parts[i]) == partsMade[i]) << i;
    }
}
