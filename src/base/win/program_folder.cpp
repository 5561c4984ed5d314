/*
 * Finds the executable's folder by cutting its module path just after the last backslash.
 */
#include "base/win/program_folder.h"

#include <windows.h>

std::wstring modulePath() {
    wchar_t path[1024];
    DWORD n = GetModuleFileNameW(nullptr, path, 1024);
    // A result of 1024 means the path was cut short.
    if (n == 0 || n >= 1024)
        return {};
    return std::wstring(path, n);
}

std::wstring programFolder() {
    const std::wstring path = modulePath();
    const size_t sep = path.rfind(L'\\');
    if (sep == std::wstring::npos || sep == 0)
        return {};
    return path.substr(0, sep + 1);
}
