#include "ui/win/folder_browser.h"

#include "base/win/handles.h"
#include "base/win/wide.h"

#include <shlobj.h>

#include <cwchar>
#include <string>

std::optional<std::u16string> browseForFolder(HWND owner) {
    BROWSEINFOW browse{};
    browse.hwndOwner = owner;
    browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN | BIF_EDITBOX |
                     BIF_NEWDIALOGSTYLE | BIF_NONEWFOLDERBUTTON;
    CoTaskMem item(SHBrowseForFolderW(&browse));
    // SHGetPathFromIDListW assumes a buffer of MAX_PATH units and fails on a deeper folder; the
    // Ex form is told the buffer's size, here room for the longest path Windows has.
    std::wstring path(32768, L'\0');
    if (!item || !SHGetPathFromIDListEx(static_cast<PCIDLIST_ABSOLUTE>(item.get()), path.data(),
                                        static_cast<DWORD>(path.size()), GPFIDL_DEFAULT))
        return std::nullopt;
    path.resize(wcslen(path.c_str()));
    return utf16(path);
}
