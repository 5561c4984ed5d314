/*
 * Shows the shell's modal folder dialog and turns the item picked into a path.
 */
#include "app/win/folder_browser.h"

#include "app/win/handles.h"
#include "app/win/wide.h"

#include <shlobj.h>

std::optional<std::u16string> browseForFolder(HWND owner) {
    BROWSEINFOW browse{};
    browse.hwndOwner = owner;
    // The new dialog style needs COM initialised on the calling thread, as a single-threaded
    // apartment.
    browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN | BIF_EDITBOX |
                     BIF_NEWDIALOGSTYLE | BIF_NONEWFOLDERBUTTON;
    CoTaskMem item(SHBrowseForFolderW(&browse));
    // SHGetPathFromIDListW is given no size and assumes room for MAX_PATH characters.
    wchar_t path[MAX_PATH];
    if (!item || !SHGetPathFromIDListW(static_cast<PCIDLIST_ABSOLUTE>(item.get()), path))
        return std::nullopt;
    return std::u16string(utf16(path));
}
