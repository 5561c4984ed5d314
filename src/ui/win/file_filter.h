// The filter list of a file dialog, its names in the interface's language, and why a dialog
// returned without a file.
#pragma once

#include "base/win/wide.h"
#include "i18n/catalogue.h"
#include "ui/win/system_library.h"

#include <windows.h>

#include <commdlg.h>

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

// The common dialogs' own error of the last file dialog (FNERR_...); 0 when it was cancelled, or
// comdlg32 cannot be had.
inline DWORD fileDialogError() {
    const auto extendedError =
        systemFunction<decltype(CommDlgExtendedError)>(L"comdlg32.dll", "CommDlgExtendedError");
    return extendedError ? extendedError() : 0;
}
