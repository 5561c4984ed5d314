/*
 * Decides whether a finished join can be reported as verified. checksumPlanFor maps folded names
 * to list positions, and the begin, feed and end calls, or addPar2Set for a PAR 2.0 set, turn what
 * was read into expectations in that plan. This has to be finished before startHashingFor, which
 * picks the hashes to compute from the expectations. leavePartsOut, partsToHashAgain and
 * addPartValues put off hashing parts until a whole-output value differs. verifyChecksums then
 * compares every expectation with the computed values and settles on one outcome, which
 * checksumVerdictText words. Targets are bare list positions, so a plan fits only the part list it
 * was made from.
 */
#include "verify/checksum_check.h"

#include "base/paths.h"
#include "hash/crc32.h"
#include "i18n/format.h"
#include "i18n/language_file.h"
#include "parts/part_list.h"
#include "parts/series_rule.h"
#include "verify/sum_files.h"

#include <algorithm>
#include <set>
#include <tuple>
#include <unordered_set>

namespace {

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

void addName(std::u16string& names, const std::u16string& name) {
    if (!names.empty())
        names += u", ";
    names += name;
}

// The entry's array has room for the longest SHA, so the digest's own length sets how much is
// compared: 20 bytes for SHA-1, with the rest of the array ignored.
template <class Digest> bool sameDigest(const ChecksumExpectation& e, const Digest& digest) {
    return std::equal(digest.begin(), digest.end(), e.sha.begin());
}

// The SHA of what an entry describes, when the join computed it.
template <class Context, class Digest>
const Digest* shaOf(const ShaHashing<Context, Digest>& sha, const Digest& whole, int32_t target) {
    if (target == wholeFile)
        return sha.wholeOn ? &whole : nullptr;
    // A part without a computed value gives null, which agreement turns into "no answer" and not
    // into a mismatch. The pointer leads into the caller's hashing or digests and lives no longer
    // than they do.
    return sha.partsOn && size_t(target) < sha.parts.size() ? &sha.parts[size_t(target)] : nullptr;
}

// Whether the value the join computed for what an entry describes agrees with it; none when the
// join did not compute that value.
std::optional<bool> agreement(const ChecksumExpectation& e, const JoinHashing& hashing,
                              const WholeDigests& whole) {
    const bool all = e.target == wholeFile;
    // For wholeFile this cast wraps to the largest size_t, so the index may be used only where
    // `all` is false, as each case below does.
    const size_t part = size_t(e.target);
    switch (e.kind) {
    case ChecksumKind::Crc32:
        if (!hashing.crcOn || (!all && part >= hashing.partCrcs.size()))
            return std::nullopt;
        // hashing.crc is still the running state, so the closing XOR is applied here, while the
        // parts' values are compared as they stand. The single switch crcOn covers both.
        return e.crc == (all ? hashing.crc ^ crc32Start : hashing.partCrcs[part]);
    case ChecksumKind::Md5:
        // The conditional binds more loosely than ||, so the bounds test belongs to the part
        // branch alone; the whole output depends on md5On only.
        if (all ? !hashing.md5On : !hashing.partMd5On || part >= hashing.partMd5s.size())
            return std::nullopt;
        return e.md5 == (all ? whole.md5 : hashing.partMd5s[part]);
    case ChecksumKind::Sha1:
        if (const Sha1Digest* d = shaOf(hashing.sha1, whole.sha1, e.target))
            return sameDigest(e, *d);
        return std::nullopt;
    case ChecksumKind::Sha256:
        if (const Sha256Digest* d = shaOf(hashing.sha256, whole.sha256, e.target))
            return sameDigest(e, *d);
        return std::nullopt;
    case ChecksumKind::Sha512:
        if (const Sha512Digest* d = shaOf(hashing.sha512, whole.sha512, e.target))
            return sameDigest(e, *d);
        return std::nullopt;
    }
    return std::nullopt;
}

bool beginsWith(std::u16string_view text, std::u16string_view start) {
    // An empty start matches nothing. Without this, a first part with no numeric extension would
    // give an empty series name that every file name begins with.
    return !start.empty() && text.substr(0, start.size()) == start;
}

// The digits of the number a name ends in, without leading zeros; none when it ends otherwise.
std::optional<std::u16string_view> endingNumber(std::u16string_view name) {
    size_t start = name.size();
    while (start > 0 && isDigit(name[start - 1]))
        --start;
    if (start == name.size())
        return std::nullopt;
    // Stops one character before the end so that a number of zeros keeps a digit: "x.007" gives
    // "7" and "x.000" gives "0". The view points into the caller's name, which must outlive it.
    while (start + 1 < name.size() && name[start] == u'0')
        ++start;
    return name.substr(start);
}

// Whether the listed parts' numbers ascend, each part listed once.
bool onceInOrder(const std::vector<std::u16string>& foldedNames) {
    // Both checks use the file name without its folder, so the same name listed from two folders
    // counts as listed twice. Gaps pass: "x.001" then "x.003" is in order, as 1 is below 3. An
    // empty list passes too.
    std::unordered_set<std::u16string> seen;
    std::optional<std::u16string_view> previous;
    for (const std::u16string& name : foldedNames) {
        const auto number = endingNumber(name);
        if (!number || !seen.insert(name).second)
            return false;
        // Compared as numbers of any length: the shorter is the smaller.
        if (previous && (previous->size() > number->size() ||
                         (previous->size() == number->size() && *previous >= *number)))
            return false;
        previous = number;
    }
    return true;
}

// The targets a name leads to, given folded: in the checksum file's folder (folded) by file
// name, else by full path. `unlisted` tells of a name of the series' parts, in any folder, that
// names no listed part.
std::vector<int32_t> targetsOf(const ChecksumTargets& targets, const std::u16string& folder,
                               const std::u16string& name, bool& unlisted) {
    unlisted = false;
    std::u16string fileName(fileNameOf(name));
    const std::unordered_multimap<std::u16string, int32_t>* map = &targets.byName;
    std::u16string key = fileName;
    // The lengths differ when the name carries a folder. It is then resolved against the checksum
    // file's folder, and a name that cannot be resolved leads nowhere and does not count as an
    // unlisted part.
    if (fileName.size() != name.size()) {
        const std::u16string path = entryPath(folder, name);
        if (path.empty())
            return {};
        fileName = std::u16string(fileNameOf(path));
        key = fileName;
        // A path that leads back into the checksum file's own folder is looked up like a bare
        // name, so both spellings of an entry reach the same targets. The comparison needs
        // `folder` folded and with its final backslash, as beginChecksumFile gets it from the
        // file's folder.
        if (folderOf(path) != folder) {
            map = &targets.byPath;
            key = path;
        }
    }
    std::vector<int32_t> found;
    // A multimap, since a part listed twice, or two parts of one file name in different folders,
    // share a key; the entry then speaks for each of them.
    const auto [first, end] = map->equal_range(key);
    for (auto t = first; t != end; ++t)
        found.push_back(t->second);
    // The series' name, a dot and digits: a part, listed or not.
    const std::u16string_view series = targets.seriesName;
    // For the series "x.bin", "x.bin.004" counts when it is not listed, "x.bin.sfv" does not. The
    // length test comes before the indexing, and it also rejects "x.bin.", whose missing digits
    // all_of would accept.
    unlisted =
        found.empty() && beginsWith(fileName, series) && fileName.size() > series.size() + 1 &&
        fileName[series.size()] == u'.' &&
        std::all_of(fileName.begin() + std::ptrdiff_t(series.size()) + 1, fileName.end(), isDigit);
    return found;
}

void noteEntry(const ChecksumPlan& plan, ChecksumFileReading& reading, const ChecksumEntry& entry) {
    bool unlisted;
    for (int32_t target :
         targetsOf(plan.targets, reading.foldedFolder, foldFileName(entry.name), unlisted)) {
        std::vector<ChecksumExpectation>& values = reading.found[{target, entry.kind}];
        // The file number stays 0 until endChecksumFile knows the position, so here equality
        // compares only target, kind and values.
        const ChecksumExpectation e{0, target, entry.kind, entry.crc, entry.md5, entry.sha};
        // A repeated value is kept once and a third differing one is dropped. The first value for
        // a key is always stored, so no key in `found` has an empty list, and an empty map means
        // that no entry led to the join.
        if (values.size() < 2 && std::find(values.begin(), values.end(), e) == values.end())
            values.push_back(e);
    }
    reading.unlistedParts = reading.unlistedParts || unlisted;
}

// The sink holds references to the plan and the reading, so it must not outlive either. It can be
// made anew for each piece, because the line count and all results live in the reading.
LineSink lineReader(const ChecksumPlan& plan, ChecksumFileReading& reading) {
    return [&plan, &reading](std::u16string_view line) {
        // Blank lines are not counted, so empty lines around a single value do not stop
        // endChecksumFile from taking it as the lone value.
        if (line.find_first_not_of(u" \t") == std::u16string_view::npos)
            return;
        // The lone value is only a candidate here: whether the file has further lines is known at
        // its end. The same line is still parsed as an ordinary entry below.
        if (++reading.linesWithText == 1 && !reading.describedName.empty())
            reading.loneValue = parseLoneValue(line, reading.kind, reading.describedName);
        // An .sfv holds CRC-32s; every other kind is a sum file, whose name says its kind.
        const auto entry = reading.kind == ChecksumKind::Crc32 ? parseSfvLine(line)
                                                               : parseSumLine(line, reading.kind);
        if (entry)
            noteEntry(plan, reading, *entry);
    };
}

// Whether a checksum file of this name is the series' own: named after the series or the
// output, alone or followed by a dot.
bool isOwnName(const ChecksumJoin& join, std::u16string_view name) {
    const std::u16string series =
        foldFileName(join.partPaths.empty() ? u"" : seriesNameOf(join.partPaths[0]));
    const std::u16string output = foldFileName(fileNameOf(join.outputPath));
    const std::u16string folded = foldFileName(name);
    const auto ownBy = [&](const std::u16string& start) {
        // The empty test is needed because every name starts with an empty string, and a name
        // beginning with a dot would then pass as the series' own.
        return !start.empty() && folded.starts_with(start) &&
               (folded.size() == start.size() || folded[start.size()] == u'.');
    };
    return ownBy(series) || ownBy(output);
}

// A name as a set gives it, in bytes: UTF-8 when it is, else the ANSI code page.
std::u16string par2Name(const std::string& name) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(name.data());
    if (isUtf8(bytes, name.size()))
        return decodeUtf8(bytes, name.size());
    // Bytes that the code page cannot decode either give an empty name instead of an error.
    return decodeCodePage(bytes, name.size()).value_or(u"");
}

} // namespace

// "x.bin.001" gives "x.bin"; "x.part1", ".001" and "x." give nothing. The test for a final dot is
// needed because all_of accepts an empty range. The letters keep their case, so callers that
// compare the result fold it first.
std::u16string seriesNameOf(std::u16string_view firstPartPath) {
    const std::u16string_view name = fileNameOf(firstPartPath);
    const size_t dot = name.rfind(u'.');
    if (dot == std::u16string_view::npos || dot == 0 || dot + 1 == name.size() ||
        !std::all_of(name.begin() + std::ptrdiff_t(dot) + 1, name.end(), isDigit))
        return {};
    return std::u16string(name.substr(0, dot));
}

bool isPar2FileName(std::u16string_view name) {
    // The length must exceed the extension's five characters, so a file named just ".par2" does
    // not count.
    return name.size() > 5 && foldAsciiLetters(name.substr(name.size() - 5)) == u".PAR2";
}

bool isChecksumFileName(std::u16string_view fileName) {
    return checksumKindOf(fileName).has_value();
}

std::vector<ChecksumFileToRead> checksumFilesToRead(const std::vector<std::u16string>& paths,
                                                    const ChecksumJoin& join) {
    std::vector<ChecksumFileToRead> files;
    for (const std::u16string& path : paths) {
        const std::u16string name(fileNameOf(path));
        if (isChecksumFileName(name))
            files.push_back({folderOf(path), name, isOwnName(join, name)});
    }
    // The own files first, then by name, then by folder.
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
        // `own` is taken from the opposite side in each tuple, which reverses that key alone: true
        // sorts before false, while name and folder still ascend.
        return std::tie(b.own, a.name, a.folder) < std::tie(a.own, b.name, b.folder);
    });
    return files;
}

ChecksumPlan checksumPlanFor(const ChecksumJoin& join) {
    ChecksumPlan plan;
    plan.partCount = join.partPaths.size();
    ChecksumTargets& targets = plan.targets;
    std::u16string seriesPath;
    if (!join.partPaths.empty()) {
        targets.seriesName = foldFileName(seriesNameOf(join.partPaths[0]));
        // Without a series name the path stays empty and wholeAt skips it; otherwise the bare
        // folder would become a key for the whole output.
        if (!targets.seriesName.empty())
            seriesPath = foldFileName(folderOf(join.partPaths[0])) + targets.seriesName;
    }
    std::vector<std::u16string> names;
    for (size_t i = 0; i < join.partPaths.size(); ++i) {
        names.push_back(foldFileName(fileNameOf(join.partPaths[i])));
        targets.byName.emplace(names.back(), int32_t(i));
        targets.byPath.emplace(foldFileName(join.partPaths[i]), int32_t(i));
    }
    plan.listedOnceInOrder = onceInOrder(names);
    const std::vector<uint64_t>& sizes = join.partSizes;
    // Sizes of 100, 100 and 40 show an end, while 100, 100 and 100 do not, and verifyChecksums
    // then needs other evidence. A single part or an unknown first size shows nothing.
    plan.lastShorterThanFirst = sizes.size() >= 2 && sizes.size() == plan.partCount &&
                                sizes.front() != sizeNotGiven && sizes.back() < sizes.front();
    // The joined file by its own name or the series'. A part of that name is what an entry of
    // it describes, the first part in append mode too: the checksum file that came with it
    // describes it as it was before the join.
    const auto wholeAt = [](std::unordered_multimap<std::u16string, int32_t>& map,
                            std::u16string key) {
        // This has to run after the parts are added, since a key already taken is left to its
        // part. It also keeps the whole output from being entered twice when the output's name
        // equals the series name, so one entry cannot lead to it twice.
        if (!key.empty() && !map.contains(key))
            map.emplace(std::move(key), wholeFile);
    };
    wholeAt(targets.byName, foldFileName(fileNameOf(join.outputPath)));
    wholeAt(targets.byName, targets.seriesName);
    wholeAt(targets.byPath, foldFileName(join.outputPath));
    wholeAt(targets.byPath, seriesPath);
    return plan;
}

std::vector<ChecksumFileToRead> par2FilesToRead(const std::vector<std::u16string>& paths,
                                                const ChecksumJoin& join) {
    std::vector<ChecksumFileToRead> files;
    for (const std::u16string& path : paths) {
        const std::u16string name(fileNameOf(path));
        if (isPar2FileName(name) && isOwnName(join, name))
            files.push_back({folderOf(path), name, true});
    }
    // The order matters to addPar2Set, which takes the first file's name for the set and its
    // folder as the one the set's names are resolved against.
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
        return std::tie(a.name, a.folder) < std::tie(b.name, b.folder);
    });
    return files;
}

void addPar2Set(ChecksumPlan& plan, const std::vector<ChecksumFileToRead>& files,
                std::optional<Par2Set> set) {
    if (files.empty())
        return;
    if (!set) {
        addUnreadableChecksumFile(plan, files[0]);
        return;
    }
    // The reading is filled straight from the set and is never fed any bytes. Its size therefore
    // stays 0, and endChecksumFile goes on to the entries as it does for a text file.
    ChecksumFileReading reading = beginChecksumFile(files[0]);
    Par2SetFound found{files[0].name, {}, std::move(*set), {}};
    for (const ChecksumFileToRead& file : files)
        found.paths.push_back(file.folder + file.name);
    const auto entryOf = [](const Par2File& file) {
        ChecksumEntry entry;
        entry.name = par2Name(file.name);
        entry.md5 = file.md5;
        return entry;
    };
    for (const Par2File& file : found.set.files) {
        // Pushed before the test below can skip the file, so that targets[f] always belongs to
        // set.files[f]; par2MissingParts indexes both with the same number.
        found.targets.push_back(noTarget);
        if (!file.described)
            continue;
        const ChecksumEntry entry = entryOf(file);
        bool unlisted;
        const std::vector<int32_t> targets =
            targetsOf(plan.targets, reading.foldedFolder, foldFileName(entry.name), unlisted);
        // The set's file is tied to one position even when its name leads to several, while
        // noteEntry below records an expectation for each of them.
        if (!targets.empty())
            found.targets.back() = targets.front();
        noteEntry(plan, reading, entry);
    }
    // Those it holds no slices of tell of the parts as much, though no repair can rebuild them.
    for (const Par2File& file : found.set.others)
        if (file.described)
            noteEntry(plan, reading, entryOf(file));
    plan.par2 = std::move(found);
    endChecksumFile(plan, reading);
    // Only a set that describes all its files knows where the series ends.
    const std::vector<Par2File>& others = plan.par2->set.others;
    const bool everyFile =
        plan.par2->set.complete &&
        std::all_of(others.begin(), others.end(), [](const Par2File& f) { return f.described; });
    // endChecksumFile may have added no file, and the last one is then from an earlier reading;
    // the name test tells them apart. Clearing the flag keeps verifyChecksums from taking this
    // set's entry of the last listed part as proof that the series ends there.
    if (!everyFile && !plan.files.empty() && plan.files.back().name == files[0].name)
        plan.files.back().namesSeveralParts = false;
}

std::vector<Par2MissingPart> par2MissingParts(const ChecksumPlan& plan, const ChecksumJoin& join) {
    const std::u16string& series = plan.targets.seriesName;
    // The rest leans on these conditions: listedOnceInOrder guarantees that each listed name ends
    // in a number, so endingNumber can be dereferenced below, and that the numbers ascend as the
    // binary search requires.
    if (!plan.par2 || !plan.par2->set.complete || !plan.listedOnceInOrder || series.empty() ||
        join.partPaths.empty())
        return {};
    // Numbers without leading zeros, compared as numbers of any length: the shorter is the
    // smaller.
    const auto less = [](const std::u16string& a, const std::u16string& b) {
        // Length is compared first and text second, so "9" comes before "10", which plain text
        // order would reverse.
        return std::pair(a.size(), std::u16string_view(a)) <
               std::pair(b.size(), std::u16string_view(b));
    };
    std::vector<std::u16string> listed;
    for (const std::u16string& path : join.partPaths)
        listed.emplace_back(*endingNumber(foldFileName(fileNameOf(path))));
    std::vector<std::pair<std::u16string, Par2MissingPart>> found;
    const Par2Set& set = plan.par2->set;
    for (size_t f = 0; f < set.files.size(); ++f) {
        if (plan.par2->targets[f] != noTarget)
            continue;
        const std::u16string name = par2Name(set.files[f].name);
        const std::u16string folded = foldFileName(name);
        // One unlisted file that is not a numbered part of the series voids the whole answer; it
        // is not merely skipped.
        if (folded.size() <= series.size() + 1 || !beginsWith(folded, series) ||
            folded[series.size()] != u'.' ||
            !std::all_of(folded.begin() + std::ptrdiff_t(series.size()) + 1, folded.end(), isDigit))
            return {};
        std::u16string number(*endingNumber(folded));
        // The index found is the list position to insert before. With 1, 2 and 4 listed, number 3
        // gives 2, the position of part 4, and number 5 gives 3, the part count, which means the
        // end.
        const auto at = std::upper_bound(listed.begin(), listed.end(), number, less);
        // Before the first part, or listed with other zeros.
        if (at == listed.begin() || *(at - 1) == number)
            return {};
        found.push_back({std::move(number),
                         {f, size_t(at - listed.begin()),
                          joinFolder(folderOf(join.partPaths[0]), name), set.files[f].length}});
    }
    std::sort(found.begin(), found.end(),
              [&](const auto& a, const auto& b) { return less(a.first, b.first); });
    std::vector<Par2MissingPart> missing;
    // Names that differ only in leading zeros, such as "x.03" and "x.003", share the number 3 and
    // would claim the same place, so one of them is kept. Only `second` is moved out, so comparing
    // with the previous number stays valid.
    for (size_t i = 0; i < found.size(); ++i)
        if (i == 0 || found[i].first != found[i - 1].first)
            missing.push_back(std::move(found[i].second));
    return missing;
}

void addUnreadableChecksumFile(ChecksumPlan& plan, const ChecksumFileToRead& file) {
    if (file.own)
        plan.unreadableOwnFiles.push_back(file.name);
}

ChecksumFileReading beginChecksumFile(const ChecksumFileToRead& file) {
    ChecksumFileReading reading;
    reading.file = file;
    reading.foldedFolder = foldFileName(file.folder);
    reading.kind = checksumKindOf(file.name).value_or(ChecksumKind::Md5);
    reading.describedName = std::u16string(describedFileOf(file.name));
    return reading;
}

void feedChecksumFile(const ChecksumPlan& plan, ChecksumFileReading& reading, const uint8_t* data,
                      size_t size) {
    // The size is added before the test, so the piece that crosses the limit is not parsed at all.
    // Entries gathered from earlier pieces stay in the reading, and endChecksumFile drops them
    // with the file.
    reading.size += size;
    if (reading.size <= checksumFileSizeLimit)
        feedLines(reading.lines, data, size, lineReader(plan, reading));
}

void endChecksumFile(ChecksumPlan& plan, ChecksumFileReading& reading) {
    // This comes before the tests below because the reader may still be handed a line here, which
    // can change the line count, the lone value and the entries found.
    if (reading.size <= checksumFileSizeLimit)
        endLines(reading.lines, lineReader(plan, reading));
    // Returning before anything reaches the plan means that a file is taken in full or not at all,
    // even when some of its lines gave entries.
    if (reading.size > checksumFileSizeLimit || reading.lines.undecodable) {
        addUnreadableChecksumFile(plan, reading.file);
        return;
    }
    // A file of nothing but one value: that of the file it is named after.
    if (reading.loneValue && reading.linesWithText == 1)
        noteEntry(plan, reading, *reading.loneValue);
    // A file that names only unlisted parts is not dropped here: it goes into plan.files without
    // expectations, so that the verdict can name it.
    if (reading.found.empty() && !reading.unlistedParts) {
        if (reading.file.own)
            plan.ownFilesWithoutEntry.push_back(reading.file.name);
        return;
    }
    // This is the position the file gets from the push_back at the end. Nothing may be added to
    // plan.files in between, or the expectations would point at the wrong file.
    const uint32_t index = uint32_t(plan.files.size());
    // The map is in target order, so the parts it names are counted as the target changes.
    size_t partsNamed = 0;
    int32_t previous = wholeFile;
    for (auto& [key, values] : reading.found) {
        // Keys pair target with kind, so a part with both an MD5 and a SHA-1 takes two
        // neighbouring keys and must count once. Keys for the whole output, part 0 twice and part
        // 1 give two parts, and the file counts as naming several.
        if (key.first != wholeFile && key.first != previous)
            ++partsNamed;
        previous = key.first;
        for (ChecksumExpectation& e : values) {
            e.file = index;
            plan.expectations.push_back(e);
        }
    }
    plan.files.push_back({reading.file.name, reading.unlistedParts, partsNamed > 1});
}

void startHashingFor(JoinHashing& hashing, const ChecksumPlan& plan, bool crcShown, bool md5Shown) {
    // Of each kind, whether an entry asks for the whole output's value and for a part's.
    struct Asked {
        // The array around this type is indexed by ChecksumKind and sized by Sha512, which
        // therefore has to stay the last kind.
        bool whole = false;
        bool parts = false;
    } asked[size_t(ChecksumKind::Sha512) + 1];
    for (const ChecksumExpectation& e : plan.expectations)
        (e.target == wholeFile ? asked[size_t(e.kind)].whole : asked[size_t(e.kind)].parts) = true;
    const auto of = [&](ChecksumKind kind) { return asked[size_t(kind)]; };
    const Asked crc = of(ChecksumKind::Crc32), md5 = of(ChecksumKind::Md5);
    // CRC-32 has one switch, so an entry of a part also turns on the whole output's value. MD5 of
    // the parts is asked for separately but brings the whole output's MD5 with it; a SHA can run
    // for the parts alone.
    startHashing(hashing, crcShown || crc.whole || crc.parts, md5Shown || md5.whole || md5.parts,
                 md5.parts);
    startSha(hashing.sha1, of(ChecksumKind::Sha1).whole, of(ChecksumKind::Sha1).parts);
    startSha(hashing.sha256, of(ChecksumKind::Sha256).whole, of(ChecksumKind::Sha256).parts);
    startSha(hashing.sha512, of(ChecksumKind::Sha512).whole, of(ChecksumKind::Sha512).parts);
}

// To be called after the last byte and once, because the running states themselves are handed to
// the final functions. A digest whose hash was off stays zero, which does no harm, as agreement
// looks at the switches before it compares.
WholeDigests finalWholeDigests(JoinHashing& hashing) {
    WholeDigests whole;
    if (hashing.md5On)
        md5Final(hashing.md5, whole.md5);
    if (hashing.sha1.wholeOn)
        sha1Final(hashing.sha1.whole, whole.sha1);
    if (hashing.sha256.wholeOn)
        sha256Final(hashing.sha256.whole, whole.sha256);
    if (hashing.sha512.wholeOn)
        sha512Final(hashing.sha512.whole, whole.sha512);
    return whole;
}

namespace {

// Of each kind, whether every file with an entry of a part of that kind has one of the whole
// output too.
std::array<bool, size_t(ChecksumKind::Sha512) + 1>
partEntriesBesideWhole(const ChecksumPlan& plan) {
    // The pairs keep files apart. If one file has the MD5 of part 0 and another that of the whole
    // output, MD5 is false, because the first file has no whole value of its own. A kind without
    // part entries stays true, and leavePartsOut ignores it since its parts are off.
    std::set<std::pair<uint32_t, ChecksumKind>> wholeIn, partsIn;
    for (const ChecksumExpectation& e : plan.expectations)
        (e.target == wholeFile ? wholeIn : partsIn).insert({e.file, e.kind});
    std::array<bool, size_t(ChecksumKind::Sha512) + 1> beside;
    beside.fill(true);
    for (const auto& fileAndKind : partsIn)
        if (!wholeIn.contains(fileAndKind))
            beside[size_t(fileAndKind.second)] = false;
    return beside;
}

// Whether a value of the whole output of `kind` disagrees with the join's.
bool wholeDiffersIn(const ChecksumPlan& plan, const JoinHashing& hashing, const WholeDigests& whole,
                    ChecksumKind kind) {
    return std::any_of(plan.expectations.begin(), plan.expectations.end(), [&](const auto& e) {
        // Comparing the optional with false leaves out values that were not computed: an empty
        // optional does not equal false.
        return e.target == wholeFile && e.kind == kind && agreement(e, hashing, whole) == false;
    });
}

} // namespace

// Belongs between startHashingFor and the first hashed byte, since it changes which part values
// the pass collects. CRC-32 has no place here, as its parts share the whole output's switch. The
// result must be kept for partsToHashAgain, which cannot tell from the switches what was left out.
PartsLeftOut leavePartsOut(JoinHashing& hashing, const ChecksumPlan& plan) {
    const auto beside = partEntriesBesideWhole(plan);
    // Left out only where the whole output's value of that kind is computed.
    const auto mayWait = [&](ChecksumKind kind, bool partsOn, bool wholeOn) {
        return partsOn && wholeOn && beside[size_t(kind)];
    };
    PartsLeftOut left;
    left.md5 = mayWait(ChecksumKind::Md5, hashing.partMd5On, hashing.md5On);
    left.sha1 = mayWait(ChecksumKind::Sha1, hashing.sha1.partsOn, hashing.sha1.wholeOn);
    left.sha256 = mayWait(ChecksumKind::Sha256, hashing.sha256.partsOn, hashing.sha256.wholeOn);
    left.sha512 = mayWait(ChecksumKind::Sha512, hashing.sha512.partsOn, hashing.sha512.wholeOn);
    hashing.partMd5On = hashing.partMd5On && !left.md5;
    hashing.sha1.partsOn = hashing.sha1.partsOn && !left.sha1;
    hashing.sha256.partsOn = hashing.sha256.partsOn && !left.sha256;
    hashing.sha512.partsOn = hashing.sha512.partsOn && !left.sha512;
    return left;
}

std::optional<JoinHashing> partsToHashAgain(const ChecksumPlan& plan, const JoinHashing& hashing,
                                            const WholeDigests& whole, const PartsLeftOut& left) {
    const auto needed = [&](bool wasLeft, ChecksumKind kind) {
        return wasLeft && wholeDiffersIn(plan, hashing, whole, kind);
    };
    JoinHashing again;
    // Begins with everything off and then turns on part values alone; the whole output's digests
    // are already final and are not computed again.
    startHashing(again, false, false);
    again.partMd5On = needed(left.md5, ChecksumKind::Md5);
    startSha(again.sha1, false, needed(left.sha1, ChecksumKind::Sha1));
    startSha(again.sha256, false, needed(left.sha256, ChecksumKind::Sha256));
    startSha(again.sha512, false, needed(left.sha512, ChecksumKind::Sha512));
    if (!again.partMd5On && !hashesAnything(again))
        return std::nullopt;
    return again;
}

// Turning the switches on matters as much as moving the values, since agreement ignores values
// whose switch is off. Kinds that were not hashed again keep what they had. Done before
// verifyChecksums, this lets the verdict name the damaged parts and not just a differing whole.
void addPartValues(JoinHashing& hashing, JoinHashing&& again) {
    if (again.partMd5On) {
        hashing.partMd5On = true;
        hashing.partMd5s = std::move(again.partMd5s);
    }
    const auto add = [](auto& sha, auto& from) {
        if (from.partsOn) {
            sha.partsOn = true;
            sha.parts = std::move(from.parts);
        }
    };
    add(hashing.sha1, again.sha1);
    add(hashing.sha256, again.sha256);
    add(hashing.sha512, again.sha512);
}

ChecksumVerdict verifyChecksums(const ChecksumPlan& plan, const JoinHashing& hashing,
                                const WholeDigests& whole) {
    ChecksumVerdict verdict;
    const size_t fileCount = plan.files.size();
    std::vector<bool> counted(fileCount), partCounted(fileCount), wholeDiffers(fileCount),
        partDiffers(fileCount), covered(plan.partCount);
    bool wholeCounted = false, lastInSeveral = false;
    for (const ChecksumExpectation& e : plan.expectations) {
        const std::optional<bool> agrees = agreement(e, hashing, whole);
        // An entry that could not be compared marks neither its file nor its part, so it can
        // neither verify the join nor fail it.
        if (!agrees)
            continue;
        if (e.target == wholeFile) {
            if (!*agrees)
                wholeDiffers[e.file] = true;
            // Set for a differing value too, which is harmless: WholeDiffers is returned before
            // this flag is read.
            wholeCounted = true;
        } else {
            const size_t part = size_t(e.target);
            if (!*agrees) {
                partDiffers[e.file] = true;
                verdict.mismatchedParts.push_back(e.target);
            }
            if (part < covered.size())
                covered[part] = true;
            partCounted[e.file] = true;
            lastInSeveral = lastInSeveral ||
                            (part + 1 == plan.partCount && plan.files[e.file].namesSeveralParts);
        }
        counted[e.file] = true;
    }
    // A part is pushed once for each value that disagrees, so a wrong CRC-32 and a wrong MD5 of
    // part 2 list it twice. Sorting brings equal positions together, which std::unique needs.
    std::sort(verdict.mismatchedParts.begin(), verdict.mismatchedParts.end());
    verdict.mismatchedParts.erase(
        std::unique(verdict.mismatchedParts.begin(), verdict.mismatchedParts.end()),
        verdict.mismatchedParts.end());

    // The files a verdict names: those that found what it says.
    const auto filesWhere = [&](auto&& has) {
        std::u16string names;
        for (size_t f = 0; f < fileCount; ++f)
            if (has(f))
                addName(names, plan.files[f].name);
        return names;
    };
    const auto unlistedIn = [&](size_t f) { return plan.files[f].namesUnlistedParts; };
    const bool unlisted = std::any_of(plan.files.begin(), plan.files.end(),
                                      [](const auto& f) { return f.namesUnlistedParts; });
    const bool anyCounted = std::find(counted.begin(), counted.end(), true) != counted.end();
    const bool allCovered = std::find(covered.begin(), covered.end(), false) == covered.end();
    const auto settle = [&](ChecksumOutcome outcome, std::u16string files) {
        verdict.outcome = outcome;
        verdict.files = std::move(files);
        return verdict;
    };

    // The outcomes are tested in order of weight and the first that fits wins. Differing parts
    // come before a differing whole because they tell the user which files are damaged.
    if (!verdict.mismatchedParts.empty())
        return settle(ChecksumOutcome::PartsDiffer,
                      filesWhere([&](size_t f) { return partDiffers[f]; }));
    if (std::find(wholeDiffers.begin(), wholeDiffers.end(), true) != wholeDiffers.end())
        return settle(ChecksumOutcome::WholeDiffers,
                      filesWhere([&](size_t f) { return wholeDiffers[f]; }));
    const auto countedIn = [&](size_t f) { return bool(counted[f]); };
    // The end of the series is shown by the part entries when the last listed part's comes from
    // a file made over several parts (it would name a further one), or when the last part is
    // shorter than the first, as the end of a split series is.
    const bool endShown = plan.lastShorterThanFirst || lastInSeveral;
    // Mismatches have returned by now, so one compared value of the whole output is enough,
    // whatever the names, order or coverage of the parts. Part entries need every condition: three
    // matching parts of equal size, each with its own one-part .md5 file, fail on endShown and
    // finish as EndNotShown.
    if (wholeCounted ||
        (anyCounted && !unlisted && allCovered && plan.listedOnceInOrder && endShown))
        return settle(ChecksumOutcome::Verified, filesWhere(countedIn));
    const auto listed = [](const std::vector<std::u16string>& names) {
        std::u16string text;
        for (const std::u16string& name : names)
            addName(text, name);
        return text;
    };
    // From here on nothing disagreed, yet the join is not proven, and the tests choose which
    // reason to report. Own files that gave nothing come before NoEntries because joinStands
    // accepts NoEntries, which would otherwise hide them.
    if (!plan.unreadableOwnFiles.empty())
        return settle(ChecksumOutcome::Unreadable, listed(plan.unreadableOwnFiles));
    if (!plan.ownFilesWithoutEntry.empty())
        return settle(ChecksumOutcome::OwnWithoutEntry, listed(plan.ownFilesWithoutEntry));
    if (unlisted)
        return settle(ChecksumOutcome::UnlistedParts, filesWhere(unlistedIn));
    if (!anyCounted)
        return settle(ChecksumOutcome::NoEntries, {});
    if (!allCovered)
        return settle(ChecksumOutcome::PartsWithoutEntry, filesWhere(countedIn));
    if (!plan.listedOnceInOrder)
        return settle(ChecksumOutcome::NotOnceInOrder,
                      filesWhere([&](size_t f) { return bool(partCounted[f]); }));
    // What remains is that all listed parts match, once each and in order, while a further part
    // could still be missing after the last.
    return settle(ChecksumOutcome::EndNotShown, filesWhere(countedIn));
}

std::u16string checksumVerdictText(const ChecksumVerdict& verdict) {
    const auto text = [&](unsigned key) {
        return formatCatalogue(Section::Messages, key, {verdict.files});
    };
    switch (verdict.outcome) {
    // Leaves the switch for the plain success text at the end, since there was nothing to check
    // against and no file to name.
    case ChecksumOutcome::NoEntries:
        break;
    case ChecksumOutcome::Verified:
        return text(msg::VerifiedAgainst);
    case ChecksumOutcome::PartsDiffer:
        return formatCatalogue(Section::Messages, msg::PartsDoNotMatch,
                               {int32_t(verdict.mismatchedParts.size()), verdict.files});
    case ChecksumOutcome::WholeDiffers:
        return text(msg::WholeDoesNotMatch);
    case ChecksumOutcome::Unreadable:
        return text(msg::NotVerifiedUnreadable);
    case ChecksumOutcome::UnlistedParts:
        return text(msg::NotVerifiedUnlistedParts);
    case ChecksumOutcome::PartsWithoutEntry:
        return text(msg::NotVerifiedPartsWithoutEntry);
    case ChecksumOutcome::NotOnceInOrder:
        return text(msg::NotVerifiedOrder);
    case ChecksumOutcome::OwnWithoutEntry:
        return text(msg::NotVerifiedNoEntry);
    case ChecksumOutcome::EndNotShown:
        return catalogueText(Section::Messages, msg::NotVerifiedEndNotShown);
    }
    return catalogueText(Section::Messages, msg::JoinedSuccessfully);
}
