#include "join/checksum_check.h"

#include "i18n/format.h"
#include "intake/series_rule.h"
#include "join/crc32.h"
#include "join/sum_files.h"

#include <algorithm>
#include <map>
#include <unordered_set>

namespace {

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

bool isSeparator(char16_t c) {
    return c == u'\\' || c == u'/';
}

void addName(std::u16string& names, const std::u16string& name) {
    if (!names.empty())
        names += u", ";
    names += name;
}

template <class Digest> bool sameDigest(const ChecksumExpectation& e, const Digest& digest) {
    return std::equal(digest.begin(), digest.end(), e.sha.begin());
}

// The SHA of what an entry describes, when the join computed it.
template <class Context, class Digest>
const Digest* shaOf(const ShaHashing<Context, Digest>& sha, const Digest& whole, int32_t target) {
    if (target == wholeFile)
        return sha.wholeOn ? &whole : nullptr;
    return sha.partsOn && size_t(target) < sha.parts.size() ? &sha.parts[size_t(target)] : nullptr;
}

// Whether the value the join computed for what an entry describes agrees with it; none when the
// join did not compute that value.
std::optional<bool> agreement(const ChecksumExpectation& e, const JoinHashing& hashing,
                              const WholeDigests& whole) {
    const bool all = e.target == wholeFile;
    const size_t part = size_t(e.target);
    switch (e.kind) {
    case ChecksumKind::Crc32:
        if (!hashing.crcOn || (!all && part >= hashing.partCrcs.size()))
            return std::nullopt;
        return e.crc == (all ? hashing.crc ^ crc32Start : hashing.partCrcs[part]);
    case ChecksumKind::Md5:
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
    return !start.empty() && text.substr(0, start.size()) == start;
}

// The digits of the number a name ends in, without leading zeros; none when it ends otherwise.
std::optional<std::u16string_view> endingNumber(std::u16string_view name) {
    size_t start = name.size();
    while (start > 0 && isDigit(name[start - 1]))
        --start;
    if (start == name.size())
        return std::nullopt;
    while (start + 1 < name.size() && name[start] == u'0')
        ++start;
    return name.substr(start);
}

// Whether the listed parts' numbers ascend, each part listed once.
bool onceInOrder(const std::vector<std::u16string>& foldedNames) {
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

// The root a path starting with a separator stands on: "C:" or "\\server\share".
std::u16string_view rootOf(std::u16string_view path) {
    if (path.size() >= 2 && path[1] == u':')
        return path.substr(0, 2);
    if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
        size_t end = 2, separators = 0;
        while (end < path.size() && !(isSeparator(path[end]) && ++separators == 2))
            ++end;
        return path.substr(0, end);
    }
    return {};
}

// The full path a name gives when read in `folder` (which ends in a backslash), with "." and
// ".." resolved; empty when it cannot be told, as for "C:x" or a ".." above the root.
std::u16string entryPath(std::u16string_view folder, std::u16string written) {
    std::replace(written.begin(), written.end(), u'/', u'\\');
    const std::u16string_view name = written;
    std::u16string_view root;
    std::u16string_view rest;
    if (name.size() >= 2 && name[1] == u':') {
        if (name.size() < 3 || !isSeparator(name[2]))
            return {};
        root = name.substr(0, 2), rest = name.substr(2);
    } else if (name.size() >= 2 && isSeparator(name[0]) && isSeparator(name[1])) {
        root = rootOf(name), rest = name.substr(root.size());
    } else if (!name.empty() && isSeparator(name[0])) {
        root = rootOf(folder), rest = name;
    } else {
        root = rootOf(folder);
        if (root.empty())
            return {};
        return entryPath(folder, std::u16string(folder.substr(root.size())) + u"\\" + written);
    }
    if (root.empty())
        return {};
    std::vector<std::u16string_view> parts;
    for (size_t i = 0; i < rest.size();) {
        size_t end = i;
        while (end < rest.size() && !isSeparator(rest[end]))
            ++end;
        const std::u16string_view part = rest.substr(i, end - i);
        if (part == u"..") {
            if (parts.empty())
                return {};
            parts.pop_back();
        } else if (!part.empty() && part != u".") {
            parts.push_back(part);
        }
        i = end + 1;
    }
    std::u16string path(root);
    for (std::u16string_view part : parts) {
        path += u'\\';
        path += part;
    }
    return path;
}

// The targets a name leads to, given folded: in the checksum files' folder by file name, else
// by full path. `unlisted` tells of a bare name of the series' parts that names no listed part.
std::vector<int32_t> targetsOf(const ChecksumTargets& targets, const std::u16string& name,
                               bool& unlisted) {
    unlisted = false;
    std::u16string fileName(fileNameOf(name));
    if (fileName.size() != name.size()) {
        const std::u16string path = entryPath(targets.folder, name);
        if (path.empty())
            return {};
        if (folderOf(path) != targets.folder) {
            std::vector<int32_t> found;
            const auto [first, end] = targets.byPath.equal_range(path);
            for (auto t = first; t != end; ++t)
                found.push_back(t->second);
            return found;
        }
        fileName = std::u16string(fileNameOf(path));
    }
    std::vector<int32_t> found;
    const auto [first, end] = targets.byName.equal_range(fileName);
    for (auto t = first; t != end; ++t)
        found.push_back(t->second);
    // The series' name, a dot and digits: a part, listed or not.
    const std::u16string_view series = targets.seriesName;
    unlisted =
        found.empty() && beginsWith(fileName, series) && fileName.size() > series.size() + 1 &&
        fileName[series.size()] == u'.' &&
        std::all_of(fileName.begin() + std::ptrdiff_t(series.size()) + 1, fileName.end(), isDigit);
    return found;
}

} // namespace

std::u16string seriesNameOf(std::u16string_view firstPartPath) {
    const std::u16string_view name = fileNameOf(firstPartPath);
    const size_t dot = name.rfind(u'.');
    if (dot == std::u16string_view::npos || dot == 0 || dot + 1 == name.size() ||
        !std::all_of(name.begin() + std::ptrdiff_t(dot) + 1, name.end(), isDigit))
        return {};
    return std::u16string(name.substr(0, dot));
}

bool isChecksumFileName(std::u16string_view fileName) {
    return checksumKindOf(fileName) || isSumFileName(fileName);
}

std::vector<ChecksumFileToRead> checksumFilesToRead(std::vector<std::u16string> namesInFolder,
                                                    const ChecksumJoin& join) {
    std::erase_if(namesInFolder,
                  [](const std::u16string& name) { return !isChecksumFileName(name); });
    std::sort(namesInFolder.begin(), namesInFolder.end());
    const std::u16string series =
        foldFileName(join.partPaths.empty() ? u"" : seriesNameOf(join.partPaths[0]));
    const std::u16string output = foldFileName(fileNameOf(join.outputPath));
    std::vector<ChecksumFileToRead> own, others;
    for (std::u16string& name : namesInFolder) {
        const std::u16string folded = foldFileName(name);
        if (beginsWith(folded, series) || beginsWith(folded, output))
            own.push_back({std::move(name), true, ownChecksumFileSizeLimit});
        else if (others.size() < checksumFileCountLimit)
            others.push_back({std::move(name), false, checksumFileSizeLimit});
    }
    own.insert(own.end(), others.begin(), others.end());
    return own;
}

ChecksumPlan checksumPlanFor(const ChecksumJoin& join) {
    ChecksumPlan plan;
    plan.partCount = join.partPaths.size();
    ChecksumTargets& targets = plan.targets;
    if (!join.partPaths.empty()) {
        targets.folder = foldFileName(folderOf(join.partPaths[0]));
        targets.seriesName = foldFileName(seriesNameOf(join.partPaths[0]));
    }
    std::vector<std::u16string> names;
    for (size_t i = 0; i < join.partPaths.size(); ++i) {
        names.push_back(foldFileName(fileNameOf(join.partPaths[i])));
        targets.byName.emplace(names.back(), int32_t(i));
        targets.byPath.emplace(foldFileName(join.partPaths[i]), int32_t(i));
    }
    plan.listedOnceInOrder = onceInOrder(names);
    // A part of that name is what an entry of it describes, the first part in append mode too:
    // the checksum file that came with it describes it as it was before the join.
    std::u16string output = foldFileName(fileNameOf(join.outputPath));
    if (!output.empty() && !targets.byName.contains(output)) {
        targets.byName.emplace(std::move(output), wholeFile);
        const std::u16string path = foldFileName(join.outputPath);
        if (!targets.byPath.contains(path))
            targets.byPath.emplace(path, wholeFile);
    }
    return plan;
}

void addUnreadableChecksumFile(ChecksumPlan& plan, const ChecksumFileToRead& file) {
    if (file.own)
        plan.unreadableOwnFiles.push_back(file.name);
}

void addChecksumFile(ChecksumPlan& plan, const ChecksumFileToRead& file, const uint8_t* data,
                     size_t size) {
    // An .sfv holds CRC-32s; every other kind is read as a sum file, whose lines say their kind.
    std::optional<std::vector<ChecksumEntry>> entries;
    if (isChecksumFileName(file.name) && size <= file.sizeLimit)
        entries = checksumKindOf(file.name) == ChecksumKind::Crc32 ? readSfvFile(data, size)
                                                                   : readSumFile(data, size);
    if (!entries) {
        addUnreadableChecksumFile(plan, file);
        return;
    }
    const uint32_t index = uint32_t(plan.files.size());
    bool unlistedParts = false;
    // For each part (or the whole file) and kind, one value, or two when the file contradicts
    // itself: two differing values are enough to know that one of them disagrees, and the
    // limit bounds what a file that repeats a name endlessly can cost.
    std::map<std::pair<int32_t, ChecksumKind>, std::vector<ChecksumExpectation>> found;
    for (const ChecksumEntry& entry : *entries) {
        bool unlisted;
        for (int32_t target : targetsOf(plan.targets, foldFileName(entry.name), unlisted)) {
            std::vector<ChecksumExpectation>& values = found[{target, entry.kind}];
            const ChecksumExpectation e{index, target, entry.kind, entry.crc, entry.md5, entry.sha};
            if (values.size() < 2 && std::find(values.begin(), values.end(), e) == values.end())
                values.push_back(e);
        }
        unlistedParts = unlistedParts || unlisted;
    }
    if (found.empty() && !unlistedParts)
        return;
    for (const auto& [key, values] : found)
        plan.expectations.insert(plan.expectations.end(), values.begin(), values.end());
    plan.files.push_back({file.name, unlistedParts});
}

void startHashingFor(JoinHashing& hashing, const ChecksumPlan& plan, bool crcShown, bool md5Shown) {
    // Of each kind, whether an entry asks for the whole output's value and for a part's.
    struct Asked {
        bool whole = false;
        bool parts = false;
    } asked[size_t(ChecksumKind::Sha512) + 1];
    for (const ChecksumExpectation& e : plan.expectations)
        (e.target == wholeFile ? asked[size_t(e.kind)].whole : asked[size_t(e.kind)].parts) = true;
    const auto of = [&](ChecksumKind kind) { return asked[size_t(kind)]; };
    const Asked crc = of(ChecksumKind::Crc32), md5 = of(ChecksumKind::Md5);
    startHashing(hashing, crcShown || crc.whole || crc.parts, md5Shown || md5.whole || md5.parts,
                 md5.parts);
    startSha(hashing.sha1, of(ChecksumKind::Sha1).whole, of(ChecksumKind::Sha1).parts);
    startSha(hashing.sha256, of(ChecksumKind::Sha256).whole, of(ChecksumKind::Sha256).parts);
    startSha(hashing.sha512, of(ChecksumKind::Sha512).whole, of(ChecksumKind::Sha512).parts);
}

WholeDigests finalWholeDigests(JoinHashing& hashing) {
    WholeDigests whole;
    if (hashing.md5On)
        md5FinalDigest(hashing.md5, whole.md5);
    if (hashing.sha1.wholeOn)
        sha1Final(hashing.sha1.whole, whole.sha1);
    if (hashing.sha256.wholeOn)
        sha256Final(hashing.sha256.whole, whole.sha256);
    if (hashing.sha512.wholeOn)
        sha512Final(hashing.sha512.whole, whole.sha512);
    return whole;
}

ChecksumVerdict verifyChecksums(const ChecksumPlan& plan, const JoinHashing& hashing,
                                const WholeDigests& whole) {
    ChecksumVerdict verdict;
    const size_t fileCount = plan.files.size();
    std::vector<bool> counted(fileCount), partCounted(fileCount), wholeDiffers(fileCount),
        partDiffers(fileCount), covered(plan.partCount);
    bool wholeCounted = false;
    for (const ChecksumExpectation& e : plan.expectations) {
        const std::optional<bool> agrees = agreement(e, hashing, whole);
        if (!agrees)
            continue;
        if (e.target == wholeFile) {
            if (!*agrees)
                wholeDiffers[e.file] = true;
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
        }
        counted[e.file] = true;
    }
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

    if (!verdict.mismatchedParts.empty())
        return settle(ChecksumOutcome::PartsDiffer,
                      filesWhere([&](size_t f) { return partDiffers[f]; }));
    if (std::find(wholeDiffers.begin(), wholeDiffers.end(), true) != wholeDiffers.end())
        return settle(ChecksumOutcome::WholeDiffers,
                      filesWhere([&](size_t f) { return wholeDiffers[f]; }));
    const auto countedIn = [&](size_t f) { return bool(counted[f]); };
    if (wholeCounted || (anyCounted && !unlisted && allCovered && plan.listedOnceInOrder))
        return settle(ChecksumOutcome::Verified, filesWhere(countedIn));
    if (!plan.unreadableOwnFiles.empty()) {
        std::u16string names;
        for (const std::u16string& name : plan.unreadableOwnFiles)
            addName(names, name);
        return settle(ChecksumOutcome::Unreadable, std::move(names));
    }
    if (unlisted)
        return settle(ChecksumOutcome::UnlistedParts, filesWhere(unlistedIn));
    if (!anyCounted)
        return settle(ChecksumOutcome::NoEntries, {});
    if (!allCovered)
        return settle(ChecksumOutcome::PartsWithoutEntry, filesWhere(countedIn));
    return settle(ChecksumOutcome::NotOnceInOrder,
                  filesWhere([&](size_t f) { return bool(partCounted[f]); }));
}

std::u16string checksumVerdictText(const ChecksumVerdict& verdict) {
    const auto text = [&](unsigned key) {
        return formatCatalogue(Section::Messages, key, {verdict.files});
    };
    switch (verdict.outcome) {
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
    }
    return catalogueText(Section::Messages, msg::JoinedSuccessfully);
}
