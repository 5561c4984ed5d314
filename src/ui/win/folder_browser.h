// The system's folder browser, as Add Folder and the Settings dialog open it.
#pragma once

#include <optional>
#include <string>

#include <windows.h>

// The chosen folder's path; none when the user cancelled or the choice has no file-system path.
// The browser is owned by `owner`, the window it is opened from, which it disables meanwhile.
std::optional<std::u16string> browseForFolder(HWND owner);
