#include "verify/win/checksum_search.h"

#include "base/paths.h"
#include "base/win/file_path.h"
#include "base/win/files.h"
#include "base/win/folder_listing.h"
#include "base/win/handles.h"
#include "base/win/wide.h"
#include "parts/series_rule.h"

#include <memory>

namespace {

// The paths of the checksum files in `folder`, added to `paths`.
void addChecksumFilesIn(const std::u16string& folder, std::vector<std::u16string>& paths) {
    listFolder(joinFolder(folder, u"*"), [&](const WIN32_FIND_DATAW& entry) {
        const std::u16string name = utf16(entry.cFileName);
        const std::u16string path = joinFolder(folder, name);
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
            (isChecksumFileName(name) || isPar2FileName(name)) && path.size() <= maxPathUnits)
            paths.push_back(path);
        return true;
    });
}

// Reads one checksum file into the plan a piece at a time, so that a large one costs no more
// memory than a small one. One that cannot be opened or read to its end, or is larger than
// the limit, counts as unreadable.
void readChecksumFile(ChecksumPlan& plan, const ChecksumFileToRead& file, uint8_t* buffer,
                      DWORD bufferSize) {
    FileHandle handle = openForReading(std::wstring(wide(joinFolder(file.folder, file.name))));
    LARGE_INTEGER size;
    if (!handle || !GetFileSizeEx(handle.get(), &size) || size.QuadPart < 0 ||
        uint64_t(size.QuadPart) > checksumFileSizeLimit) {
        addUnreadableChecksumFile(plan, file);
        return;
    }
    ChecksumFileReading reading = beginChecksumFile(file);
    // Read to the end, however the file has grown since its size was taken: the reading counts
    // what it is fed and stops at the limit.
    while (reading.size <= checksumFileSizeLimit) {
        DWORD got = 0;
        if (!ReadFile(handle.get(), buffer, bufferSize, &got, nullptr)) {
            addUnreadableChecksumFile(plan, file);
            return;
        }
        if (got == 0)
            break;
        feedChecksumFile(plan, reading, buffer, got);
    }
    endChecksumFile(plan, reading);
}

// Reads the set of the series' own .par2 files, a packet at a time: the recovery data they
// mostly hold is read only for its packet's MD5, and only its place is kept. A file that cannot
// be opened adds nothing.
void readPar2Files(ChecksumPlan& plan, const std::vector<ChecksumFileToRead>& files) {
    if (files.empty())
        return;
    std::vector<FileHandle> handles;
    std::vector<Par2Source> sources;
    for (const ChecksumFileToRead& file : files) {
        FileHandle handle = openForReading(std::wstring(wide(joinFolder(file.folder, file.name))));
        uint64_t size = 0;
        if (!handle || !fileSize(handle.get(), size))
            size = 0;
        const HANDLE h = handle.get();
        sources.push_back({size, [h](uint64_t offset, uint8_t* buffer, size_t n) {
                               return h ? readAt(h, offset, buffer, n) : 0;
                           }});
        handles.push_back(std::move(handle));
    }
    addPar2Set(plan, files, readPar2Set(sources));
}

} // namespace

ChecksumPlan findChecksumPlan(const std::vector<std::wstring>& partPaths,
                              const std::vector<uint64_t>& partSizes,
                              const std::wstring& outputPath, bool hashingOn) {
    ChecksumJoin join;
    for (const std::wstring& p : partPaths)
        join.partPaths.push_back(utf16(p));
    join.partSizes = partSizes;
    join.outputPath = utf16(outputPath);
    ChecksumPlan plan = checksumPlanFor(join);
    if (!hashingOn || partPaths.empty())
        return plan;
    const std::u16string partsFolder = folderOf(join.partPaths[0]);
    const std::u16string outputFolder = folderOf(join.outputPath);
    std::vector<std::u16string> paths;
    addChecksumFilesIn(partsFolder, paths);
    if (!outputFolder.empty() && foldFileName(outputFolder) != foldFileName(partsFolder))
        addChecksumFilesIn(outputFolder, paths);
    constexpr DWORD bufferSize = 64 << 10;
    const auto buffer = std::make_unique<uint8_t[]>(bufferSize);
    for (const ChecksumFileToRead& file : checksumFilesToRead(paths, join))
        readChecksumFile(plan, file, buffer.get(), bufferSize);
    readPar2Files(plan, par2FilesToRead(paths, join));
    return plan;
}
