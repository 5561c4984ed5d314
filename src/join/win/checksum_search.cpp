#include "join/win/checksum_search.h"

#include "app/win/file_path.h"
#include "app/win/handles.h"
#include "app/win/wide.h"
#include "intake/open_buffer.h"
#include "intake/series_rule.h"
#include "join/win/join_files.h"

#include <memory>

namespace {

// The paths of the checksum files in `folder`, added to `paths`.
void addChecksumFilesIn(const std::u16string& folder, std::vector<std::u16string>& paths) {
    WIN32_FIND_DATAW entry;
    FindHandle find(FindFirstFileW(fileCallPath(joinFolder(folder, u"*")).c_str(), &entry));
    if (!find)
        return;
    do {
        const std::u16string name = utf16(entry.cFileName);
        const std::u16string path = joinFolder(folder, name);
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && isChecksumFileName(name) &&
            path.size() <= maxPathUnits)
            paths.push_back(path);
    } while (FindNextFileW(find.get(), &entry));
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
    return plan;
}
