#include "join/checksum_check.h"

#include "i18n/format.h"
#include "join/crc32.h"

#include <algorithm>
#include <map>

namespace {

void addName(std::u16string& names, const std::u16string& name) {
    if (!names.empty())
        names += u", ";
    names += name;
}

bool agrees(const ChecksumExpectation& e, uint32_t crc, const Md5Digest& md5) {
    return e.kind == ChecksumKind::Crc32 ? e.crc == crc : e.md5 == md5;
}

} // namespace

std::vector<std::u16string> checksumFilesToRead(std::vector<std::u16string> namesInFolder,
                                                bool crcOn, bool md5On) {
    std::erase_if(namesInFolder, [&](const std::u16string& name) {
        const auto kind = checksumKindOf(name);
        return !kind || (*kind == ChecksumKind::Md5 ? !md5On : !crcOn);
    });
    std::sort(namesInFolder.begin(), namesInFolder.end());
    if (namesInFolder.size() > checksumFileCountLimit)
        namesInFolder.resize(checksumFileCountLimit);
    return namesInFolder;
}

ChecksumTargets checksumTargets(const std::vector<std::u16string>& partPaths,
                                std::u16string_view outputPath) {
    ChecksumTargets targets;
    for (size_t i = 0; i < partPaths.size(); ++i)
        targets.byName.emplace(foldFileName(fileNameOf(partPaths[i])), int32_t(i));
    std::u16string output = foldFileName(fileNameOf(outputPath));
    if (!output.empty() && !targets.byName.contains(output))
        targets.byName.emplace(std::move(output), wholeFile);
    return targets;
}

void addChecksumFile(ChecksumPlan& plan, const ChecksumTargets& targets,
                     std::u16string_view fileName, const std::vector<ChecksumEntry>& entries) {
    const uint32_t file = uint32_t(plan.files.size());
    // For each part (or the whole file) and kind, one value, or two when the file contradicts
    // itself: two differing values are enough to know that one of them disagrees, and the
    // limit bounds what a file that repeats a name endlessly can cost.
    std::map<std::pair<int32_t, ChecksumKind>, std::vector<ChecksumExpectation>> found;
    for (const ChecksumEntry& entry : entries) {
        const auto [first, end] = targets.byName.equal_range(foldFileName(entry.name));
        for (auto t = first; t != end; ++t) {
            std::vector<ChecksumExpectation>& values = found[{t->second, entry.kind}];
            const ChecksumExpectation e{file, t->second, entry.kind, entry.crc, entry.md5};
            if (values.size() < 2 && std::find(values.begin(), values.end(), e) == values.end())
                values.push_back(e);
        }
    }
    if (found.empty())
        return;
    for (const auto& [key, values] : found)
        plan.expectations.insert(plan.expectations.end(), values.begin(), values.end());
    plan.files.emplace_back(fileName);
}

bool needsPartMd5(const ChecksumPlan& plan) {
    return std::any_of(plan.expectations.begin(), plan.expectations.end(), [](const auto& e) {
        return e.kind == ChecksumKind::Md5 && e.target != wholeFile;
    });
}

ChecksumVerdict verifyChecksums(const ChecksumPlan& plan, const JoinHashing& hashing,
                                const Md5Digest& wholeMd5) {
    ChecksumVerdict verdict;
    std::vector<bool> counted(plan.files.size()), wholeDiffers(counted), partDiffers(counted);
    const uint32_t wholeCrc = hashing.crc ^ crc32Start;
    for (const ChecksumExpectation& e : plan.expectations) {
        const bool md5 = e.kind == ChecksumKind::Md5;
        if (md5 ? !hashing.md5On : !hashing.crcOn)
            continue; // never asked for, so never read
        bool ok;
        if (e.target == wholeFile) {
            ok = agrees(e, wholeCrc, wholeMd5);
            if (!ok)
                wholeDiffers[e.file] = true;
        } else {
            const size_t part = size_t(e.target);
            const auto& crcs = hashing.partCrcs;
            const auto& md5s = hashing.partMd5s;
            if (md5 ? part >= md5s.size() : part >= crcs.size())
                continue;
            ok = agrees(e, md5 ? 0 : crcs[part], md5 ? md5s[part] : Md5Digest{});
            if (!ok) {
                partDiffers[e.file] = true;
                verdict.mismatchedParts.push_back(e.target);
            }
        }
        counted[e.file] = verdict.counted = true;
    }
    std::sort(verdict.mismatchedParts.begin(), verdict.mismatchedParts.end());
    verdict.mismatchedParts.erase(
        std::unique(verdict.mismatchedParts.begin(), verdict.mismatchedParts.end()),
        verdict.mismatchedParts.end());
    for (size_t f = 0; f < plan.files.size(); ++f) {
        if (counted[f])
            addName(verdict.countedFiles, plan.files[f]);
        if (wholeDiffers[f])
            addName(verdict.wholeMismatchFiles, plan.files[f]);
        if (partDiffers[f])
            addName(verdict.partMismatchFiles, plan.files[f]);
    }
    return verdict;
}

std::u16string checksumVerdictText(const ChecksumVerdict& verdict) {
    if (!verdict.mismatchedParts.empty())
        return formatCatalogue(
            Section::Messages, msg::PartsDoNotMatch,
            {int32_t(verdict.mismatchedParts.size()), verdict.partMismatchFiles});
    if (!verdict.wholeMismatchFiles.empty())
        return formatCatalogue(Section::Messages, msg::WholeDoesNotMatch,
                               {verdict.wholeMismatchFiles});
    return formatCatalogue(Section::Messages, msg::VerifiedAgainst, {verdict.countedFiles});
}
