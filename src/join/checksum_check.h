// The check of a join against the checksum files found beside its first part: which files are
// read, which of their entries count, and when the values the join computed verify the output.
// Every kind of checksum file is judged by these rules.
#pragma once

#include "join/checksum_files.h"
#include "join/copy_engine.h"

#include <array>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// What a check is about: the listed parts in list order and the output, as full paths. In
// append mode the output is the first part.
struct ChecksumJoin {
    std::vector<std::u16string> partPaths;
    std::u16string outputPath;
};

// The first part's file name without its numeric extension ("x.bin" for "x.bin.001"); empty
// when it has none.
std::u16string seriesNameOf(std::u16string_view firstPartPath);

struct ChecksumFileToRead {
    std::u16string name;
    bool own = false; // the series' own: not verified when it cannot be read
    size_t sizeLimit = checksumFileSizeLimit;
};

// A checksum file of any kind by its name: an .md5, an .sfv or a sum file.
bool isChecksumFileName(std::u16string_view fileName);

// The checksum files of the first part's folder that are read, from the names in it, of every
// kind. First every one of the series' own files, whose names begin with the series' name or the
// output's file name, then at most checksumFileCountLimit others; each group in name order.
std::vector<ChecksumFileToRead> checksumFilesToRead(std::vector<std::u16string> namesInFolder,
                                                    const ChecksumJoin& join);

inline constexpr int32_t wholeFile = -1;

// Where the names of entries lead, all folded.
struct ChecksumTargets {
    std::u16string folder;     // the checksum files' folder, with its final backslash
    std::u16string seriesName; // empty when the first part has no numeric extension
    // A bare name: the listed parts of that file name, else the output of that file name.
    std::unordered_multimap<std::u16string, int32_t> byName;
    // A name in another folder: the listed parts and the output at that path.
    std::unordered_multimap<std::u16string, int32_t> byPath;
};

struct ChecksumExpectation {
    uint32_t file = 0;  // position in ChecksumPlan::files
    int32_t target = 0; // list position of a part, or wholeFile
    ChecksumKind kind = ChecksumKind::Md5;
    uint32_t crc = 0;
    Md5Digest md5 = {};
    std::array<uint8_t, 64> sha = {}; // as in ChecksumEntry
    auto operator<=>(const ChecksumExpectation&) const = default;
};

struct ChecksumFileFound {
    std::u16string name;
    bool namesUnlistedParts = false;
};

struct ChecksumPlan {
    size_t partCount = 0;
    bool listedOnceInOrder = false; // no part listed twice, and their numbers ascending
    ChecksumTargets targets;
    std::vector<ChecksumFileFound> files;          // the files with entries of the series
    std::vector<ChecksumExpectation> expectations; // the values those entries give
    std::vector<std::u16string> unreadableOwnFiles;
};

ChecksumPlan checksumPlanFor(const ChecksumJoin& join);

// Adds what one checksum file says. A file larger than its limit, or whose text cannot be
// decoded, counts as one that could not be read.
void addChecksumFile(ChecksumPlan& plan, const ChecksumFileToRead& file, const uint8_t* data,
                     size_t size);
// A file that could not be read: passed over unless it is the series' own.
void addUnreadableChecksumFile(ChecksumPlan& plan, const ChecksumFileToRead& file);

// Starts the hashing of a join: CRC-32 and MD5 when they are shown or an entry asks for them,
// the MD5 of each part and each SHA only as the entries ask, of the whole output, of each part,
// or both.
void startHashingFor(JoinHashing& hashing, const ChecksumPlan& plan, bool crcShown, bool md5Shown);

// The final digests of the whole output, of the hashes that were on.
struct WholeDigests {
    Md5Digest md5 = {};
    Sha1Digest sha1 = {};
    Sha256Digest sha256 = {};
    Sha512Digest sha512 = {};
};
WholeDigests finalWholeDigests(JoinHashing& hashing);

enum class ChecksumOutcome : uint8_t {
    NoEntries,         // nothing of the series found, and every own file read: an unchecked join
    Verified,          // every value matches, and they cover the whole output
    PartsDiffer,       // the values of parts differ
    WholeDiffers,      // the value of the whole output differs
    Unreadable,        // an own file could not be read
    UnlistedParts,     // entries name parts that are not listed
    PartsWithoutEntry, // listed parts have no entry
    NotOnceInOrder,    // a part is listed twice, or the parts in another order
};

struct ChecksumVerdict {
    ChecksumOutcome outcome = ChecksumOutcome::NoEntries;
    std::vector<int32_t> mismatchedParts; // list positions, ascending
    std::u16string files;                 // the names for the text, joined by ", "
};

// Judges what a complete join computed against the plan; `whole` is what finalWholeDigests
// gave. An entry of a value the join did not compute counts for nothing.
ChecksumVerdict verifyChecksums(const ChecksumPlan& plan, const JoinHashing& hashing,
                                const WholeDigests& whole);

// Whether the join stands, so that what follows a successful join may run: verified, or with
// nothing of its series to check it against.
inline bool joinStands(const ChecksumVerdict& verdict) {
    return verdict.outcome == ChecksumOutcome::NoEntries ||
           verdict.outcome == ChecksumOutcome::Verified;
}

// The status line's text for a verdict.
std::u16string checksumVerdictText(const ChecksumVerdict& verdict);
