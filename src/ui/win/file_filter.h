// The filter list of a file dialog, its names in the interface's language.
#pragma once

#include "base/win/wide.h"
#include "i18n/catalogue.h"

#include <initializer_list>
#include <string>
#include <utility>

// Each name (a `messages` text) and its pattern end with a null, and the list with one more.
inline std::wstring fileFilter(std::initializer_list<std::pair<unsigned, const wchar_t*>> entries) {
    std::wstring filter;
    for (const auto& [nameKey, pattern] : entries) {
        filter += wide(catalogueText(Section::Messages, nameKey));
        filter += L'\0';
        filter += pattern;
        filter += L'\0';
    }
    filter += L'\0';
    return filter;
}
