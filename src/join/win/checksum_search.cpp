#include "join/win/checksum_search.h"

#include "app/win/file_path.h"
#include "app/win/handles.h"
#include "app/win/wide.h"
#include "intake/open_buffer.h"
#include "intake/series_rule.h"
#include "join/win/join_files.h"

#include <algorithm>

namespace {

// The names of the checksum files in `folder`.
std::vector<std::u16string> checksumFilesIn(const std::u16string& folder) {
    std::vector<std::u16string> names;
    WIN32_FIND_DATAW entry;
    FindHandle find(FindFirstFileW(fileCallPath(joinFolder(folder, u"*")).c_str(), &entry));
    if (!find)
        return names;
    do {
        const std::u16string name = utf16(entry.cFileName);
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && isChecksumFileName(name) &&
            joinFolder(folder, name).size() <= maxPathUnits)
            names.push_back(name);
    } while (FindNextFileW(find.get(), &entry));
    return names;
}

// The whole file, or false when it cannot be read or is larger than `limit`.
bool readSmallFile(const std::u16string& path, size_t limit, std::vector<uint8_t>& bytes) {
    FileHandle file = openForReading(std::wstring(wide(path)));
    LARGE_INTEGER size;
    if (!file || !GetFileSizeEx(file.get(), &size) || size.QuadPart < 0 ||
        uint64_t(size.QuadPart) > limit)
        return false;
    // Sized to the file and a byte more, which shows that it has grown since; only then is the
    // buffer grown, up to a byte past the limit.
    bytes.resize(size_t(size.QuadPart) + 1);
    size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (got > limit)
                return false;
            bytes.resize(std::min(limit + 1, 2 * got));
        }
        DWORD n = 0;
        if (!ReadFile(file.get(), bytes.data() + got, DWORD(bytes.size() - got), &n, nullptr))
            return false;
        if (n == 0)
            break;
        got += n;
    }
    bytes.resize(got);
    return true;
}

} // namespace

ChecksumPlan findChecksumPlan(const std::vector<std::wstring>& partPaths,
                              const std::wstring& outputPath, bool hashingOn) {
    ChecksumJoin join;
    for (const std::wstring& p : partPaths)
        join.partPaths.push_back(utf16(p));
    join.outputPath = utf16(outputPath);
    ChecksumPlan plan = checksumPlanFor(join);
    if (!hashingOn || partPaths.empty())
        return plan;
    const std::u16string folder = folderOf(join.partPaths[0]);
    std::vector<uint8_t> bytes;
    for (const ChecksumFileToRead& file : checksumFilesToRead(checksumFilesIn(folder), join)) {
        if (readSmallFile(joinFolder(folder, file.name), file.sizeLimit, bytes))
            addChecksumFile(plan, file, bytes.data(), bytes.size());
        else
            addUnreadableChecksumFile(plan, file);
    }
    return plan;
}
