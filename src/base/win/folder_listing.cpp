/*
 * Lists a folder through one search handle that closes itself on each way out, and judges links
 * and sizes from the entry data alone, without opening the files.
 */
#include "base/win/folder_listing.h"

#include "base/win/file_path.h"
#include "base/win/handles.h"

#include <cwchar>

bool listFolder(std::u16string_view pattern,
                const std::function<bool(const WIN32_FIND_DATAW& entry)>& visit) {
    WIN32_FIND_DATAW entry;
    // The short names are not asked for, and the entries come in larger batches.
    FindHandle find(FindFirstFileExW(fileCallPath(pattern).c_str(), FindExInfoBasic, &entry,
                                     FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (!find)
        return false;
    // The opening call already filled the first entry, so the test stands at the end; `continue`
    // jumps to that test and so still fetches the next entry.
    do {
        if (std::wcscmp(entry.cFileName, L".") == 0 || std::wcscmp(entry.cFileName, L"..") == 0)
            continue;
        if (!visit(entry))
            break;
    } while (FindNextFileW(find.get(), &entry));
    return true;
}

bool isLink(const WIN32_FIND_DATAW& entry) {
    return (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
           (entry.dwReserved0 == 0 || IsReparseTagNameSurrogate(entry.dwReserved0));
}

std::optional<uint64_t> listedFileSize(const WIN32_FIND_DATAW& entry) {
    if (isLink(entry))
        return std::nullopt;
    // Widened before the shift, as shifting a 32-bit value by 32 is undefined.
    return uint64_t(entry.nFileSizeHigh) << 32 | entry.nFileSizeLow;
}
