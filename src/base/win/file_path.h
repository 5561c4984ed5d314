// The form in which every path goes to the file functions (open, find, attributes, delete,
// move): long paths in their extended-length form, which Windows takes past MAX_PATH.
#pragma once

#include "base/paths.h"
#include "base/win/wide.h"

#include <string>

inline std::wstring fileCallPath(std::u16string_view path) {
    const std::u16string extended = extendedLengthPath(path);
    return std::wstring(wide(extended), extended.size());
}
inline std::wstring fileCallPath(const std::wstring& path) {
    return fileCallPath(std::u16string_view(utf16(path.c_str()), path.size()));
}
