// The check of a join against the checksum files found beside its parts: which of their
// entries count, and whether the values the join computed agree with them.
#pragma once

#include "join/checksum_files.h"
#include "join/copy_engine.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Which checksum files of a folder are read, from the names in it: .md5 files only with MD5 on,
// .sfv files only with CRC-32 on, in name order, at most checksumFileCountLimit of them.
std::vector<std::u16string> checksumFilesToRead(std::vector<std::u16string> namesInFolder,
                                                bool crcOn, bool md5On);

inline constexpr int32_t wholeFile = -1;

// The list positions a checksum file's entry may name, by folded file name.
struct ChecksumTargets {
    std::unordered_multimap<std::u16string, int32_t> byName;
};

// An entry names a listed part by its file name, or else the whole output by its file name.
// So in append mode, where the output is the first part, the first part's entry describes it
// as it was before the join, as the checksum file that came with it does.
ChecksumTargets checksumTargets(const std::vector<std::u16string>& partPaths,
                                std::u16string_view outputPath);

struct ChecksumExpectation {
    uint32_t file = 0;  // position in ChecksumPlan::files
    int32_t target = 0; // list position of a part, or wholeFile
    ChecksumKind kind = ChecksumKind::Md5;
    uint32_t crc = 0;
    Md5Digest md5 = {};
    auto operator<=>(const ChecksumExpectation&) const = default;
};

struct ChecksumPlan {
    std::vector<std::u16string> files;             // the files with entries that count
    std::vector<ChecksumExpectation> expectations; // what those entries expect
};

// Adds the entries of one checksum file that name a part or the output.
void addChecksumFile(ChecksumPlan& plan, const ChecksumTargets& targets,
                     std::u16string_view fileName, const std::vector<ChecksumEntry>& entries);

// True when an .md5 lists a part, so that the join must compute an MD5 per part.
bool needsPartMd5(const ChecksumPlan& plan);

struct ChecksumVerdict {
    bool counted = false;                 // at least one entry counted
    std::vector<int32_t> mismatchedParts; // list positions, ascending
    std::u16string countedFiles;          // the names for the messages, joined by ", "
    std::u16string wholeMismatchFiles;
    std::u16string partMismatchFiles;
    bool matches() const { return mismatchedParts.empty() && wholeMismatchFiles.empty(); }
};

// Compares what a complete join computed with what the plan expects. `wholeMd5` is the final
// digest of the whole output, when MD5 was on.
ChecksumVerdict verifyChecksums(const ChecksumPlan& plan, const JoinHashing& hashing,
                                const Md5Digest& wholeMd5);

// The status line's text for a verdict that counted: the parts that differ, else the whole
// file that differs, else the files it was verified against.
std::u16string checksumVerdictText(const ChecksumVerdict& verdict);
