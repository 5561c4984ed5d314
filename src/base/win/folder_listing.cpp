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
    do {
        if (std::wcscmp(entry.cFileName, L".") == 0 || std::wcscmp(entry.cFileName, L"..") == 0)
            continue;
        if (!visit(entry))
            break;
    } while (FindNextFileW(find.get(), &entry));
    return true;
}
