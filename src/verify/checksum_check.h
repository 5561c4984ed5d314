// The check of a join against the checksum files found beside its first part and its output:
// which files are read, which of their entries count, and when the values the join computed
// verify the output. Every kind of checksum file is judged by these rules.
#pragma once

#include "hash/join_hashing.h"
#include "verify/checksum_files.h"
#include "verify/par2_packets.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// What a check is about: the listed parts in list order with their sizes, and the output, as
// full paths. In append mode the output is the first part.
struct ChecksumJoin {
    std::vector<std::u16string> partPaths;
    std::vector<uint64_t> partSizes;
    std::u16string outputPath;
};

// The first part's file name without its numeric extension ("x.bin" for "x.bin.001"); empty
// when it has none.
std::u16string seriesNameOf(std::u16string_view firstPartPath);

struct ChecksumFileToRead {
    std::u16string folder; // with its final backslash
    std::u16string name;
    bool own = false; // the series' own: not verified when it cannot be read or says nothing
};

// A checksum file of any kind by its name: an .md5, an .sfv or a sum file.
bool isChecksumFileName(std::u16string_view fileName);

// A .par2 file by its name, in any case.
bool isPar2FileName(std::u16string_view fileName);

// Of the files at `paths`, the checksum files, each of them: first the series' own, whose names
// are the series' name or the output's file name, alone or followed by a dot ("x.bin.sfv",
// "x.bin.001.md5", not "x.binary.md5"), then the others; each group in name order.
std::vector<ChecksumFileToRead> checksumFilesToRead(const std::vector<std::u16string>& paths,
                                                    const ChecksumJoin& join);

inline constexpr int32_t wholeFile = -1;

// Where the names of entries lead, all folded.
struct ChecksumTargets {
    std::u16string seriesName; // empty when the first part has no numeric extension
    // A bare name: the listed parts of that file name, else the output by its own name or the
    // series' (the joined file carries both).
    std::unordered_multimap<std::u16string, int32_t> byName;
    // A name in another folder: the listed parts and the output at that path, and the output
    // by the series' name in the first part's folder.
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
    bool namesSeveralParts = false; // made over a series, not one part
};

// A PAR 2.0 set of the series' own .par2 files: the MD5 of each of its files is an entry like
// any other, of the part or the whole output its name leads to; the rest serves its repair.
struct Par2SetFound {
    std::u16string name;               // its first file's, for the texts
    std::vector<std::u16string> paths; // its files, full, in the order they were read
    Par2Set set;
    // For each file of the set, the list position of the part it names, wholeFile, or noTarget.
    std::vector<int32_t> targets;
};
inline constexpr int32_t noTarget = -2;

struct ChecksumPlan {
    size_t partCount = 0;
    bool listedOnceInOrder = false;    // no part listed twice, and their numbers ascending
    bool lastShorterThanFirst = false; // where a split series ends
    ChecksumTargets targets;
    std::vector<ChecksumFileFound> files;          // the files with entries of the series
    std::vector<ChecksumExpectation> expectations; // the values those entries give
    std::vector<std::u16string> unreadableOwnFiles;
    std::vector<std::u16string> ownFilesWithoutEntry;
    std::optional<Par2SetFound> par2;
};

ChecksumPlan checksumPlanFor(const ChecksumJoin& join);

// Of the files at `paths`, the .par2 files of the series' own (named as checksumFilesToRead
// says), in name order: those of one set, whatever else they hold.
std::vector<ChecksumFileToRead> par2FilesToRead(const std::vector<std::u16string>& paths,
                                                const ChecksumJoin& join);
// Adds the set read from the series' own .par2 files `files`; none, when no good main packet
// was found in them, counts as an own file that could not be read. A set whose files are not
// all described says nothing of the parts it does not describe, and so not where they end.
void addPar2Set(ChecksumPlan& plan, const std::vector<ChecksumFileToRead>& files,
                std::optional<Par2Set> set);

// A file that the series' own PAR 2.0 set names as a part (the series' name, a dot and digits)
// and that is not listed: the join leaves room for it at its place and rebuilds it from the set.
struct Par2MissingPart {
    size_t file = 0;     // its place among the set's files
    size_t before = 0;   // the list position it goes before, from 1 to the part count (the end)
    std::u16string path; // in the first part's folder
    uint64_t length = 0;
};

// The parts the set names that are not listed, in the order they go in: none unless the set is
// complete, the parts are listed once each in order, so that their numbers give each its
// place, and every file of the set that is not listed is such a part, after the first listed
// one, in a gap or past the last.
std::vector<Par2MissingPart> par2MissingParts(const ChecksumPlan& plan, const ChecksumJoin& join);

// One checksum file as it is read, a piece at a time: only what its entries say of the join is
// kept, so what reading costs does not grow with the file.
struct ChecksumFileReading {
    ChecksumFileToRead file;
    std::u16string foldedFolder;
    ChecksumKind kind = ChecksumKind::Md5;
    std::u16string describedName; // the file it is named after
    TextLines lines;
    uint64_t size = 0;
    size_t linesWithText = 0;
    std::optional<ChecksumEntry> loneValue; // the first line, as the file's one value
    bool unlistedParts = false;
    // For each part (or the whole file) and kind, one value, or two when the file contradicts
    // itself: two differing values are enough to know that one of them disagrees, and the limit
    // bounds what a file that repeats a name endlessly can cost.
    std::map<std::pair<int32_t, ChecksumKind>, std::vector<ChecksumExpectation>> found;
};

ChecksumFileReading beginChecksumFile(const ChecksumFileToRead& file);
void feedChecksumFile(const ChecksumPlan& plan, ChecksumFileReading& reading, const uint8_t* data,
                      size_t size);
// Adds what the whole file said. One larger than checksumFileSizeLimit, or whose text cannot be
// decoded, counts as one that could not be read.
void endChecksumFile(ChecksumPlan& plan, ChecksumFileReading& reading);
// A file that could not be read: passed over unless it is the series' own.
void addUnreadableChecksumFile(ChecksumPlan& plan, const ChecksumFileToRead& file);

// Starts the hashing of a join: CRC-32 and MD5 when they are shown or an entry asks for them,
// the MD5 of each part and each SHA only as the entries ask, of the whole output, of each part,
// or both.
void startHashingFor(JoinHashing& hashing, const ChecksumPlan& plan, bool crcShown, bool md5Shown);

// Of MD5 and each SHA, whether the pass leaves the parts' values out. Where every file with an
// entry of a part of that kind also has one of the whole output, the whole output's value settles
// the verdict while it agrees, and the parts' values are needed only to name the damaged parts
// when it differs: one stream a byte instead of two.
struct PartsLeftOut {
    bool md5 = false;
    bool sha1 = false;
    bool sha256 = false;
    bool sha512 = false;
};
// Turns off in the hashing startHashingFor began the parts' values that may wait.
PartsLeftOut leavePartsOut(JoinHashing& hashing, const ChecksumPlan& plan);

// The final digests of the whole output, of the hashes that were on.
struct WholeDigests {
    Md5Digest md5 = {};
    Sha1Digest sha1 = {};
    Sha256Digest sha256 = {};
    Sha512Digest sha512 = {};
};
WholeDigests finalWholeDigests(JoinHashing& hashing);

// The hashing of a second pass over the parts for the values left out that the verdict needs
// after all: those of each kind of which a value of the whole output differs; none when no such
// value does.
std::optional<JoinHashing> partsToHashAgain(const ChecksumPlan& plan, const JoinHashing& hashing,
                                            const WholeDigests& whole, const PartsLeftOut& left);
// Adds the parts' values of that pass, complete, to the hashing of the join.
void addPartValues(JoinHashing& hashing, JoinHashing&& again);

enum class ChecksumOutcome : uint8_t {
    NoEntries,         // nothing of the series found, and every own file read: an unchecked join
    Verified,          // every value matches, and they cover the whole output to its end
    PartsDiffer,       // the values of parts differ
    WholeDiffers,      // the value of the whole output differs
    Unreadable,        // an own file could not be read
    OwnWithoutEntry,   // an own file has no entry for the output or a listed part
    UnlistedParts,     // entries name parts that are not listed
    PartsWithoutEntry, // listed parts have no entry
    NotOnceInOrder,    // a part is listed twice, or the parts in another order
    EndNotShown,       // nothing shows that the last listed part is the series' last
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
